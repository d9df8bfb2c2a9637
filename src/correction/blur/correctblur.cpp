#include "correction/blur/correctblur.h"

#include "correction/blur/analyzeblur.h"
#include "correction/blur/blurprogress.h"
#include "platform/deshak/deshak.h"
#include "platform/imaging/lead.h"
#include "platform/ui/messagebox.h"
#include "store/services/progress.h"

#include <QByteArray>
#include <new>

namespace {

void Tell(bool show, const char* text)
{
    if (show)
        ShowMessage(QString::fromUtf8(text), QString(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

int CorrectBlur(CLead& source, CLead& target, IProgress* progress, double shakeLength, double shakeAngle,
    double defocusRadius, double strength, bool showMessages)
{
    if (source.PictureBits() != 24) {
        Tell(
            showMessages, "この画像は24ビット画像ではないので手ぶれ・ピンぼけの修整を行うことができません。");
        return -1;
    }
    if (source.PictureWidth() < 20 || source.PictureHeight() < 20) {
        Tell(showMessages, "この画像は画像サイズが小さいので手ぶれ・ピンぼけの解析を行うことができません。");
        return -1;
    }
    const QByteArray dib = source.GetDIB();
    const unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    if (!PackedDibPixels(dib.constData(), dib.size(), &pixels, &width, &height)) {
        Tell(showMessages, "手ぶれ・ピンぼけの修整を行うことができませんでした。");
        return DESHAK_E_MEMORY;
    }
    // The target's new picture: the source's header and room for its pixels, so
    // that whatever the target held (another size, another depth) is never
    // written through.
    QByteArray out;
    try {
        out = dib;
        out.detach();
    } catch (const std::bad_alloc&) {
        Tell(showMessages, "手ぶれ・ピンぼけの修整を行うことができませんでした。");
        return DESHAK_E_MEMORY;
    }
    const qsizetype header = reinterpret_cast<const char*>(pixels) - dib.constData();
    if (progress)
        progress->SetText(QStringLiteral("手ぶれ・ピンぼけ処理準備中"));
    const int status = DeshakGetImage(pixels, reinterpret_cast<unsigned char*>(out.data()) + header, width,
        height, shakeLength, shakeAngle, defocusRadius, strength, strength * 0.1,
        progress ? BlurProgressTrampoline : nullptr, progress);
    if (status == 0) {
        if (target.SetDIB(out) != 0) {
            Tell(showMessages, "手ぶれ・ピンぼけの修整を行うことができませんでした。");
            return DESHAK_E_MEMORY;
        }
        return 0;
    }
    if (status != DESHAK_E_STOPPED)
        Tell(showMessages, "手ぶれ・ピンぼけの修整を行うことができませんでした。");
    return status;
}
