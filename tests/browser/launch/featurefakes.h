/*
 * Lets tests of the data pane run its commands without opening the real dialogs or starting the
 * real work. Each struct implements one service interface, reports itself as available, and writes
 * down the calls it receives in public members. A test sets the answers first, runs the command,
 * and then reads the records. The records grow over the life of the object and are not reset
 * between calls, and the two searches also change the main frame's shared settings.
 */
#pragma once
// Recording stand-ins of the features the data pane starts: each says it is
// there, records what it was given and answers as the test sets.
#include "browser/launch/featureservices.h"
#include "store/services/mainframe.h"

#include <QFile>
#include <deque>

struct FakeHtmlAlbum final : IHtmlAlbumMaker {
    bool IsAvailable() const override { return true; }
    void MakeHtmlAlbum(const HtmlAlbumItems& items) override { calls.push_back(items); }
    std::vector<HtmlAlbumItems> calls;
};

// The search comes in two steps: RunSheet hands the test's sheet to the caller and answers with
// ok, and RunSimilarSearch notes the target and its arguments. Targets are collected for all
// calls, while the last... members keep only the latest one.
struct FakeSimilarSearch final : ISimilarSearch {
    bool IsAvailable() const override { return true; }
    bool RunSheet(QWidget*, SimilarSearchSheet& s) override
    {
        ++sheets;
        // The sheet is overwritten even if ok is false, so a caller that goes on using it after a
        // refusal can be noticed.
        s = sheet;
        return ok;
    }
    void RunSimilarSearch(
        const SearchTargetData& t, int similarity, int method, const QString& path, qint32 itemNo) override
    {
        targets.push_back(t);
        // As the search does, whatever it found.
        MainFrame().Settings().SearchProcType = 2;
        lastSimilarity = similarity;
        lastMethod = method;
        lastPath = path;
        lastItemNo = itemNo;
    }
    SimilarSearchSheet sheet;
    bool ok = true;
    int sheets = 0;
    std::vector<SearchTargetData> targets;
    // The method starts at -1, so a recorded 0 shows that a call was made with it.
    int lastSimilarity = 0, lastMethod = -1;
    QString lastPath;
    qint32 lastItemNo = 0;
};

// Works like the similar search with a sheet and a run, but the run takes no further values to
// record. It sets the sort setting besides the search type.
struct FakeBlurSearch final : IBlurSearch {
    bool IsAvailable() const override { return true; }
    bool RunSheet(QWidget*, SimilarSearchSheet& s) override
    {
        ++sheets;
        s = sheet;
        return ok;
    }
    void RunBlurSearch(const SearchTargetData& t, QWidget*) override
    {
        targets.push_back(t);
        // As the search does, whatever it found.
        MainFrame().Settings().SearchProcType = 3;
        MainFrame().Settings().m_nSearchSort = 11;
    }
    SimilarSearchSheet sheet;
    bool ok = true;
    int sheets = 0;
    std::vector<SearchTargetData> targets;
};

// The sizes are fixed and are filled in whatever ok says; a test of a cancelled dialog sets ok to
// false and still finds the call counted.
struct FakeMakers final : IMakerDialogs {
    bool IsAvailable() const override { return true; }
    bool StandbyImage(QWidget*, int& carrier, QString& model, int& w, int& h) override
    {
        ++standby;
        carrier = 3;
        model = QStringLiteral("N900i");
        w = 240;
        h = 320;
        return ok;
    }
    bool Icon(QWidget*, int& w, int& h) override
    {
        ++icon;
        w = h = 48;
        return ok;
    }
    bool Wallpaper(QWidget*, int position, const QString& name, const QString& picture) override
    {
        // Each call becomes one string, so position 1, name a and picture b.jpg give 1|a|b.jpg.
        // Name and picture are put in by one arg call, so a percent sign followed by a digit in
        // the name is not taken for a place marker.
        wallpapers << QStringLiteral("%1|%2|%3").arg(position).arg(name, picture);
        return ok;
    }
    bool ok = true;
    int standby = 0, icon = 0;
    QStringList wallpapers;
};

// Answers are used up in the order they were queued. With none left the dialog counts as
// cancelled: it returns false and leaves the size untouched, though the prompt is still recorded.
struct FakeMailImageSize final : IMailImageSizeDialog {
    bool IsAvailable() const override { return true; }
    bool Run(QWidget*, const QString& p, MailImageSize& size) override
    {
        prompts << p;
        if (answers.empty())
            return false;
        size = answers.front();
        answers.pop_front();
        return true;
    }
    std::deque<MailImageSize> answers;
    QStringList prompts;
};

struct FakePdf final : IPdfMaker {
    bool IsAvailable() const override { return true; }
    bool AskImageSize(QWidget*, const QString& q, PdfImageSize& size) override
    {
        questions << q;
        // Only the scale is set; the other fields keep what the caller put there.
        size.scale = 0.5;
        return true;
    }
    bool Convert(QWidget*, const QStringList& f, const std::vector<qint32>&, const QString& output,
        const PdfImageSize&) override
    {
        converted.push_back(f);
        // A small file is really written, so code that looks for the output afterwards finds one.
        // If the path cannot be opened or written, the conversion reports failure.
        QFile file(output);
        return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") > 0;
    }
    QStringList questions;
    std::vector<QStringList> converted;
};

struct FakeSlideShowSetting final : ISlideShowSettingDialog {
    bool IsAvailable() const override { return true; }
    bool Run(QWidget*, MainFrameSettings& s, bool& imageAndText) override
    {
        ++runs;
        // The incoming value is saved before it is overwritten below, so a test can check what the
        // dialog would have shown. The settings are changed even if ok is false.
        shownImageAndText = imageAndText;
        s.SlideShowInterval = 7;
        s.SlideShowSkipMovie = 0;
        imageAndText = true;
        return ok;
    }
    bool ok = true;
    int runs = 0;
    bool shownImageAndText = false;
};

// Answers false each time, so only the number of runs can be checked, not what follows a finished
// card.
struct FakeCardMaker final : ICardMaker {
    bool IsAvailable() const override { return true; }
    bool Run(QWidget*) override
    {
        ++runs;
        return false;
    }
    int runs = 0;
};
