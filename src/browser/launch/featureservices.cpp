/*
 * Gives nine optional features a substitute that does nothing. Each one answers false to
 * IsAvailable, returns false from its dialogs and does nothing in its void calls, so a caller
 * takes the same path as after a cancel. Each Substitute function hands out one function-local
 * static, built on its first call and shared by later callers. The substitutes hold no state, so
 * that sharing has no effect on what they answer.
 */
#include "browser/launch/featureservices.h"

namespace {

// Without their subsystems the features are not there: nothing runs, and every
// dialog counts as cancelled.
class NoHtmlAlbum final : public IHtmlAlbumMaker
{
public:
    bool IsAvailable() const override { return false; }
    void MakeHtmlAlbum(const HtmlAlbumItems&) override { }
};

class NoSimilarSearch final : public ISimilarSearch
{
public:
    bool IsAvailable() const override { return false; }
    // The sheet stays as the caller filled it, so after false its values are the caller's own and
    // not a user's choice.
    bool RunSheet(QWidget*, SimilarSearchSheet&) override { return false; }
    void RunSimilarSearch(const SearchTargetData&, int, int, const QString&, qint32) override { }
};

class NoBlurSearch final : public IBlurSearch
{
public:
    bool IsAvailable() const override { return false; }
    bool RunSheet(QWidget*, SimilarSearchSheet&) override { return false; }
    void RunBlurSearch(const SearchTargetData&, QWidget*) override { }
};

class NoTextSearch final : public ITextSearch
{
public:
    bool IsAvailable() const override { return false; }
    bool RunSheet(QWidget*, TextSearchSheet&) override { return false; }
    bool CheckWords(const SearchConditionData&) override { return false; }
    void RunTextSearch(const SearchConditionData&, QWidget*) override { }
};

class NoMakers final : public IMakerDialogs
{
public:
    bool IsAvailable() const override { return false; }
    // The carrier, model name and sizes come in by reference and are left alone, as the caller
    // expects after a cancel.
    bool StandbyImage(QWidget*, int&, QString&, int&, int&) override { return false; }
    bool Icon(QWidget*, int&, int&) override { return false; }
    bool Wallpaper(QWidget*, int, const QString&, const QString&) override { return false; }
};

class NoSlideShowSetting final : public ISlideShowSettingDialog
{
public:
    bool IsAvailable() const override { return false; }
    bool Run(QWidget*, MainFrameSettings&, bool&) override { return false; }
};

class NoPdf final : public IPdfMaker
{
public:
    bool IsAvailable() const override { return false; }
    // Leaves the caller's scale and annotation switch as they were.
    bool AskImageSize(QWidget*, const QString&, PdfImageSize&) override { return false; }
    bool Convert(QWidget*, const QStringList&, const std::vector<qint32>&, const QString&,
        const PdfImageSize&) override
    {
        // Nothing is written to the output path, so after false no PDF may be expected there.
        return false;
    }
};

class NoCardMaker final : public ICardMaker
{
public:
    bool IsAvailable() const override { return false; }
    bool Run(QWidget*) override { return false; }
};

class NoMailImageSize final : public IMailImageSizeDialog
{
public:
    bool IsAvailable() const override { return false; }
    bool Run(QWidget*, const QString&, MailImageSize&) override { return false; }
};

} // namespace

// The language builds the static once even when several threads make the first call. The caller
// gets a reference to it and must not delete it.
IHtmlAlbumMaker& IHtmlAlbumMaker::Substitute()
{
    static NoHtmlAlbum s;
    return s;
}
ISimilarSearch& ISimilarSearch::Substitute()
{
    static NoSimilarSearch s;
    return s;
}
IBlurSearch& IBlurSearch::Substitute()
{
    static NoBlurSearch s;
    return s;
}
ITextSearch& ITextSearch::Substitute()
{
    static NoTextSearch s;
    return s;
}
IMakerDialogs& IMakerDialogs::Substitute()
{
    static NoMakers s;
    return s;
}
ISlideShowSettingDialog& ISlideShowSettingDialog::Substitute()
{
    static NoSlideShowSetting s;
    return s;
}
IPdfMaker& IPdfMaker::Substitute()
{
    static NoPdf s;
    return s;
}
ICardMaker& ICardMaker::Substitute()
{
    static NoCardMaker s;
    return s;
}
IMailImageSizeDialog& IMailImageSizeDialog::Substitute()
{
    static NoMailImageSize s;
    return s;
}
