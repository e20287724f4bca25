#include "fonts.h"

#include "qtext.h"

#include <QFontDatabase>
#include <QStringList>

namespace app {
namespace {

// Installed families to try for a requested face, best first. The IPA fonts come with the
// fonts-ipafont-gothic package; the rest are fallbacks found on other systems.
QStringList Candidates(const QString& face) {
    const bool fixed = face.compare(Utf8ToQ("FixedSys"), Qt::CaseInsensitive) == 0 ||
                       face.contains(Utf8ToQ("ＭＳ ゴシック")) ||
                       face.contains(Utf8ToQ("ＭＳ 明朝"));
    if (fixed)
        return {
            Utf8ToQ("IPAGothic"),        Utf8ToQ("IPAゴシック"), Utf8ToQ("Noto Sans Mono CJK JP"),
            Utf8ToQ("VL Gothic"),        Utf8ToQ("MS Gothic"),   Utf8ToQ("Osaka－等幅"),
            Utf8ToQ("DejaVu Sans Mono"), Utf8ToQ("Monospace")};
    return {Utf8ToQ("IPAPGothic"), Utf8ToQ("IPAPゴシック"), Utf8ToQ("Noto Sans CJK JP"),
            Utf8ToQ("VL PGothic"), Utf8ToQ("MS PGothic"),   Utf8ToQ("Hiragino Sans"),
            Utf8ToQ("Meiryo"),     Utf8ToQ("IPAGothic"),    Utf8ToQ("Sans Serif")};
}

QFont Map(const std::string& sjisFaceName) {
    const QString face = ToQ(sjisFaceName);
    const QStringList families = QFontDatabase::families();
    QFont font;
    if (families.contains(face)) {
        font.setFamily(face);
        return font;
    }
    const QStringList candidates = Candidates(face);
    QStringList present;
    for (const QString& c : candidates)
        if (families.contains(c)) present << c;
    font.setFamilies(present.isEmpty() ? candidates : present);
    if (face.compare(Utf8ToQ("FixedSys"), Qt::CaseInsensitive) == 0)
        font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

QFont MapFont(const std::string& sjisFaceName, int pixelSize) {
    QFont f = Map(sjisFaceName);
    if (pixelSize > 0) f.setPixelSize(pixelSize);
    return f;
}

QFont MapFontPoints(const std::string& sjisFaceName, int pointSize) {
    QFont f = Map(sjisFaceName);
    if (pointSize > 0) f.setPointSize(pointSize);
    return f;
}

} // namespace app
