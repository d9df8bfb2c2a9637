// Annotations in the editor: made by the tools, selected, moved and resized
// with the mouse, changed through their menus, their texts edited in place,
// kept as album rows and back, and URL annotations that open web addresses
// only, after asking.
#include "shell/commands/commandregistry.h"
#include "store/records/annotationline.h"
#include "support/testenv.h"
#include "support/urlcatcher.h"
#include "viewer/annotation/annedit.h"
#include "viewer/annotation/annurl.h"
#include "viewer/annotation/annwnd.h"
#include "viewer/canvas/annotationeditor.h"
#include "viewer/canvas/editorfixture.h"
#include "viewer/dialogs/viewercolordialog.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QMenu>
#include <QTextDocument>

using editortest::Editor;

namespace {

// The annotation made last.
CAnnWnd* Last(Editor& e)
{
    return e.canvas.AnnotationEditor().Annotation(e.canvas.AnnotationEditor().AnnotationCount() - 1);
}

void EndEdit(Editor& e)
{
    e.control()->setFocus();
    e.canvas.AnnotationEditor().EndTextEdit();
}

} // namespace

// Each kind made by its tool with the frame's defaults; a memo and a URL open
// their text at once.
TEST(EditorAnnotations, CreateEachKind)
{
    Editor e;
    e.load(300, 200);
    e.frame.settings.IEHiliteColor = 0x00FF00;
    e.frame.settings.IEPointerThick = 5;
    struct Case {
        int command, kind;
        QRect drag;
    };
    const Case cases[] = {{3073, AnnHilite, {10, 10, 60, 30}}, {3074, AnnRedact, {80, 10, 40, 40}},
        {3072, AnnPointer, {140, 10, 50, 50}}, {3075, AnnTextBox, {10, 100, 100, 60}},
        {3077, AnnURL, {150, 120, 100, 20}}};
    for (const Case& c : cases) {
        e.canvas.SetToolMode(c.command);
        e.drag(c.drag.topLeft(), c.drag.topLeft() + QPoint(c.drag.width(), c.drag.height()));
        CAnnWnd* a = Last(e);
        ASSERT_EQ(a->Kind(), c.kind) << c.command;
        if (c.kind != AnnPointer) {
            EXPECT_EQ(a->PictureRect(), c.drag);
        }
        const bool text = c.kind == AnnTextBox || c.kind == AnnURL;
        EXPECT_EQ(e.canvas.AnnotationEditor().IsTextEditing(), text);
        // A memo or URL switches to selecting; the other tools stay.
        EXPECT_EQ(e.canvas.GetToolMode() == CImageCanvas::TM_ANN_SELECT, text) << c.command;
        if (text)
            EndEdit(e);
    }
    EXPECT_EQ(e.canvas.AnnotationEditor().Annotation(0)->m_data.Color, 0x00FF00u);
    EXPECT_EQ(e.canvas.AnnotationEditor().Annotation(2)->m_data.LineWidth, 5);
    EXPECT_EQ(e.canvas.AnnotationEditor().Annotation(4)->m_data.Text, QStringLiteral("http://"));
    // The URL fits its text.
    EXPECT_EQ(e.canvas.AnnotationEditor().AnnotationWindowRect(Last(e)).size(), Last(e)->UrlTextSize());
    EXPECT_TRUE(e.canvas.OnUpdateToolCommand(3076).enabled);

    // The marker tints the picture under it (AND), never beyond.
    const QImage shot = e.control()->grab().toImage();
    const QRect w
        = e.canvas.AnnotationEditor().AnnotationWindowRect(e.canvas.AnnotationEditor().Annotation(0));
    const QRgb under = editortest::Coded(30, 20);
    EXPECT_EQ(shot.pixel(w.topLeft() + QPoint(20, 10)) & 0xFFFFFF, under & 0x00FF00);
    // The fill hides what is under it.
    const QRect f
        = e.canvas.AnnotationEditor().AnnotationWindowRect(e.canvas.AnnotationEditor().Annotation(1));
    EXPECT_EQ(shot.pixel(f.center()) & 0xFFFFFF, 0u);
}

// A selected annotation lets go when the mouse leaves the picture; one that
// the button holds stays selected.
TEST(EditorAnnotations, LeavingThePictureDeselects)
{
    Editor e;
    e.load(300, 200);
    AnnotationData marker;
    marker.Kind = AnnHilite;
    marker.Color = 0x00FFFF;
    marker.Left = 50, marker.Top = 40, marker.Right = 110, marker.Bottom = 80;
    e.canvas.AnnotationEditor().SetAnnotations({marker});
    e.canvas.AnnotationEditor().CreateAnnotationWindows();
    e.canvas.SetToolMode(3076);
    CAnnWnd* m = e.canvas.AnnotationEditor().Annotation(0);
    auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(e.control(), &event);
    };

    QTest::mousePress(e.control(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 60));
    ASSERT_EQ(e.canvas.AnnotationEditor().SelectedAnnotation(), m);
    leave();
    EXPECT_EQ(e.canvas.AnnotationEditor().SelectedAnnotation(), m) << "held by the button";
    QTest::mouseRelease(e.control(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 60));
    ASSERT_TRUE(m->m_bHandles);
    leave();
    EXPECT_EQ(e.canvas.AnnotationEditor().SelectedAnnotation(), nullptr);
    EXPECT_FALSE(m->m_bSelected);
    EXPECT_FALSE(m->m_bHandles);
    EXPECT_FALSE(m->m_bDeleted);
}

// Select, move, resize by a corner (never below 17 pixels), recolour and
// delete, through the mouse and the menus.
TEST(EditorAnnotations, SelectMoveResizeRecolourDelete)
{
    Editor e;
    e.load(300, 200);
    AnnotationData marker;
    marker.Kind = AnnHilite;
    marker.Color = 0x00FFFF;
    marker.Left = 50, marker.Top = 40, marker.Right = 110, marker.Bottom = 80;
    AnnotationData fill = marker;
    fill.Kind = AnnRedact;
    fill.Color = 0;
    fill.Left = 200, fill.Top = 100, fill.Right = 240, fill.Bottom = 150;
    e.canvas.AnnotationEditor().SetAnnotations({marker, fill});
    e.canvas.AnnotationEditor().CreateAnnotationWindows();
    e.canvas.SetToolMode(3076);
    CAnnWnd* m = e.canvas.AnnotationEditor().Annotation(0);

    // Moving: a press inside and a drag.
    e.drag(QPoint(70, 60), QPoint(90, 70));
    EXPECT_EQ(m->PictureRect(), QRect(70, 50, 60, 40));
    EXPECT_EQ(e.canvas.AnnotationEditor().SelectedAnnotation(), m);
    EXPECT_TRUE(m->m_bHandles);
    EXPECT_TRUE(e.canvas.m_bAnnModified);

    // Resizing by the lower-right grip towards the upper left stops at 17.
    const QRect handles = CAnnWnd::HandleRect(e.canvas.AnnotationEditor().AnnotationWindowRect(m));
    e.drag(handles.bottomRight() - QPoint(3, 3), QPoint(10, 10));
    EXPECT_EQ(m->PictureRect(), QRect(70, 50, 17, 17));
    // By the upper-left grip outwards.
    const QRect h2 = CAnnWnd::HandleRect(e.canvas.AnnotationEditor().AnnotationWindowRect(m));
    e.drag(h2.topLeft() + QPoint(3, 3), h2.topLeft() + QPoint(3 - 20, 3 - 10));
    EXPECT_EQ(m->PictureRect(), QRect(50, 40, 37, 27));

    // A move that would leave the picture is refused.
    EXPECT_FALSE(e.canvas.AnnotationEditor().MoveAnnotationBy(m, QPoint(-400, 0)));
    EXPECT_EQ(m->PictureRect(), QRect(50, 40, 37, 27));

    // The marker's menu: blue, checked afterwards.
    e.click(QPoint(60, 50), Qt::RightButton);
    QMenu* menu = e.canvas.AnnotationEditor().AnnotationMenu(AnnHilite);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->objectName(), QStringLiteral("AnnHilite"));
    menu->hide();
    Commands().Refresh();
    ASSERT_TRUE(Commands().Evaluate(3102).IsEnabled());
    EXPECT_TRUE(Commands().Trigger(3102));
    EXPECT_EQ(m->m_data.Color, 0xFF0000u);
    EXPECT_EQ(e.frame.settings.IEHiliteColor, 0xFF0000);
    EXPECT_TRUE(Commands().Evaluate(3102).Checked().value_or(false));
    EXPECT_FALSE(Commands().Evaluate(3082).IsEnabled()); // no colour dialog for a marker

    // The fill: its colour through the colour dialog, preset with its own.
    CAnnWnd* f = e.canvas.AnnotationEditor().Annotation(1);
    e.click(QPoint(220, 120));
    ASSERT_EQ(e.canvas.AnnotationEditor().SelectedAnnotation(), f);
    QColor preset;
    testsupport::WhenModal("CViewerColorDialog", [&](QWidget* w) {
        auto* dlg = static_cast<CViewerColorDialog*>(w);
        preset = dlg->currentColor();
        dlg->setCurrentColor(QColor(0, 128, 255));
        dlg->accept();
    });
    Commands().Refresh();
    EXPECT_TRUE(Commands().Trigger(3082));
    EXPECT_EQ(preset, QColor(0, 0, 0));
    EXPECT_EQ(f->m_data.Color, 0xFF8000u);
    EXPECT_EQ(e.frame.settings.IERedactColor, 0xFF8000);

    // Delete through the menu: hidden, not kept, the select tool off once none
    // is left.
    EXPECT_TRUE(Commands().Trigger(3080));
    EXPECT_TRUE(f->m_bDeleted);
    e.click(QPoint(60, 50));
    QTest::keyClick(e.control(), Qt::Key_Delete);
    EXPECT_TRUE(m->m_bDeleted);
    EXPECT_TRUE(e.canvas.AnnotationEditor().Annotations().empty());
    EXPECT_FALSE(e.canvas.OnUpdateToolCommand(3076).enabled);
}

// The arrow's menu changes its direction and width; a memo's toggles its
// frame, makes its background transparent and sets its font size.
TEST(EditorAnnotations, ArrowAndMemoCommands)
{
    Editor e;
    e.load(300, 200);
    AnnotationData arrow;
    arrow.Kind = AnnPointer;
    arrow.Flags = 4;
    arrow.LineWidth = 2;
    arrow.Left = 20, arrow.Top = 20, arrow.Right = 100, arrow.Bottom = 80;
    AnnotationData memo;
    memo.Kind = AnnTextBox;
    memo.Text = QStringLiteral("メモ");
    memo.PointSize = 160;
    memo.BackColor = 0xFFFFFF;
    memo.Left = 150, memo.Top = 100, memo.Right = 260, memo.Bottom = 160;
    e.canvas.AnnotationEditor().SetAnnotations({arrow, memo});
    e.canvas.AnnotationEditor().CreateAnnotationWindows();
    e.canvas.SetToolMode(3076);
    e.click(QPoint(60, 50));
    Commands().Refresh();
    EXPECT_TRUE(Commands().Evaluate(3113).Checked().value_or(false));
    EXPECT_TRUE(Commands().Trigger(3110));
    EXPECT_TRUE(Commands().Trigger(3127));
    EXPECT_EQ(e.canvas.AnnotationEditor().Annotation(0)->m_data.Flags, 1);
    EXPECT_EQ(e.canvas.AnnotationEditor().Annotation(0)->m_data.LineWidth, 8);
    EXPECT_EQ(e.frame.settings.IEPointerThick, 8);

    e.click(QPoint(200, 120));
    CAnnWnd* m = e.canvas.AnnotationEditor().Annotation(1);
    ASSERT_EQ(e.canvas.AnnotationEditor().SelectedAnnotation(), m);
    EXPECT_TRUE(Commands().Trigger(32970));
    EXPECT_TRUE(Commands().Trigger(32971));
    EXPECT_TRUE(Commands().Trigger(3089)); // 36 points
    EXPECT_EQ(m->m_data.Flags, AnnMemoFrame | AnnMemoTransparent);
    EXPECT_EQ(m->m_data.PointSize, 360);
    EXPECT_EQ(e.frame.settings.IETextboxFontSize, 360);
    EXPECT_TRUE(Commands().Evaluate(32970).Checked().value_or(false));
    EXPECT_FALSE(Commands().Evaluate(3110).IsEnabled()); // the arrow's, not the memo's
    // A change of an annotation ends the picture's undo.
    EXPECT_EQ(e.canvas.GetUndoState(), 0);
}

// The texts: an erased memo keeps two blanks; a two-line paste into a URL keeps
// one line; Ctrl+C in a memo copies its text, and so does the Copy command
// while the text is edited.
TEST(EditorAnnotations, TextEditing)
{
    Editor e;
    e.load(300, 200);
    e.canvas.SetToolMode(3075);
    e.drag(QPoint(20, 20), QPoint(150, 90));
    ASSERT_TRUE(e.canvas.AnnotationEditor().IsTextEditing());
    CAnnEdit* edit = e.canvas.AnnotationEditor().TextEdit();
    QTest::keyClicks(edit, QStringLiteral("first line"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("second"));
    edit->selectAll();
    QApplication::clipboard()->clear();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\nsecond"));
    QApplication::clipboard()->clear();
    EXPECT_TRUE(e.canvas.OnUpdateEditCommand(3042).enabled);
    e.canvas.OnEditCommand(3042);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\nsecond"));
    EndEdit(e);
    CAnnWnd* memo = Last(e);
    EXPECT_EQ(memo->m_data.Text, QStringLiteral("first line\nsecond"));
    EXPECT_FALSE(e.canvas.AnnotationEditor().IsTextEditing());

    // Double click on the selected memo edits it again; erased, it keeps two
    // blanks.
    e.click(QPoint(60, 50));
    ASSERT_EQ(e.canvas.AnnotationEditor().SelectedAnnotation(), memo);
    e.doubleClick(QPoint(60, 50));
    ASSERT_TRUE(e.canvas.AnnotationEditor().IsTextEditing());
    e.canvas.OnEditCommand(3045);
    e.canvas.OnEditCommand(3044);
    EndEdit(e);
    EXPECT_EQ(memo->m_data.Text, QStringLiteral("  "));

    e.canvas.SetToolMode(3077);
    e.drag(QPoint(20, 120), QPoint(200, 140));
    ASSERT_TRUE(e.canvas.AnnotationEditor().IsTextEditing());
    edit->clear();
    QApplication::clipboard()->setText(QStringLiteral("https://a.example/\r\nsecond"));
    e.canvas.OnEditCommand(3043);
    // The line break ended the edit.
    EXPECT_FALSE(e.canvas.AnnotationEditor().IsTextEditing());
    EXPECT_EQ(Last(e)->m_data.Text, QStringLiteral("https://a.example/second"));
    EXPECT_EQ(CAnnEdit::OneLine(QString(2000, QLatin1Char('a'))).size(), 1023);
}

// The canvas's records written as album rows and read back give the same
// annotations: a face name with a comma, a bold memo and a text with commas.
TEST(EditorAnnotations, RowsRoundTrip)
{
    Editor e;
    e.load(300, 200);
    AnnotationData memo;
    memo.Kind = AnnTextBox;
    memo.Left = 10, memo.Top = 20, memo.Right = 110, memo.Bottom = 80;
    memo.Text = QStringLiteral("a, b, \"c\"");
    memo.PointSize = 240;
    memo.Color = 0x123456;
    memo.BackColor = 0xABCDEF;
    memo.Flags = AnnMemoFrame;
    memo.Font.lfWeight = 700;
    memo.Font.lfItalic = 1;
    memo.Font.lfCharSet = 128;
    memo.Font.lfPitchAndFamily = 17;
    memo.Font.lfOutPrecision = 3;
    memo.Font.lfClipPrecision = 2;
    memo.Font.lfQuality = 1;
    memo.Font.lfFaceName = QStringLiteral("Mincho, Bold");
    e.canvas.AnnotationEditor().SetAnnotations({memo});
    e.canvas.AnnotationEditor().CreateAnnotationWindows();
    e.canvas.SetToolMode(3072);
    e.drag(QPoint(150, 150), QPoint(200, 100));
    const std::vector<AnnotationData> made = e.canvas.AnnotationEditor().Annotations();
    ASSERT_EQ(made.size(), 2u);
    std::vector<AnnotationData> back;
    for (const AnnotationData& a : made) {
        QString line;
        ASSERT_TRUE(FormatAnnotationText(a, line));
        AnnotationData read;
        ASSERT_TRUE(ParseAnnotationText(line, read)) << line.toStdString();
        back.push_back(read);
    }
    Editor again;
    again.load(300, 200);
    again.canvas.AnnotationEditor().SetAnnotations(back);
    again.canvas.AnnotationEditor().CreateAnnotationWindows();
    const std::vector<AnnotationData> reread = again.canvas.AnnotationEditor().Annotations();
    ASSERT_EQ(reread.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(reread[i], made[i]) << i;
    EXPECT_EQ(reread[0].Font.lfWeight, 700);
    EXPECT_EQ(again.canvas.AnnotationEditor().Annotation(0)->DisplayFont().weight(), QFont::Bold);
}

// A URL annotation opens a web address after the user agrees, and nothing
// else at all.
TEST(EditorAnnotations, UrlOpensOnlyWebAddressesAfterAsking)
{
    testsupport::UrlCatcher catcher;
    testsupport::MessageRecorder boxes;
    Editor e;
    e.load(300, 200);
    auto open = [&](const QString& text, int answer) {
        AnnotationData url;
        url.Kind = AnnURL;
        url.Text = text;
        url.PointSize = 160;
        url.Left = 20, url.Top = 20, url.Right = 200, url.Bottom = 40;
        e.canvas.AnnotationEditor().SetAnnotations({url});
        e.canvas.AnnotationEditor().CreateAnnotationWindows();
        boxes.clear();
        boxes.queueAnswer(answer);
        e.doubleClick(QPoint(30, 30));
    };
    open(QStringLiteral("https://example.invalid/a"), IDNO);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("次のアドレスを開きますか？\nhttps://example.invalid/a"));
    EXPECT_EQ(boxes.lastCaption(), QStringLiteral("アノテーション"));
    EXPECT_TRUE(catcher.opened.isEmpty());
    open(QStringLiteral("https://example.invalid/a"), IDYES);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://example.invalid/a")));

    const QString refused[] = {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
        QStringLiteral("/usr/bin/xterm"), QStringLiteral("http:"),
        QStringLiteral("http://") + QString(1017, u'a'), QStringLiteral("http://a b"),
        QStringLiteral("mailto:x@example.invalid")};
    for (const QString& text : refused) {
        open(text, IDYES);
        ASSERT_EQ(boxes.count(), 1u) << text.left(40).toStdString();
        EXPECT_EQ(boxes.lastText(), QStringLiteral("このアドレスは開けません。"));
        EXPECT_FALSE(AnnotationUrlToOpen(text).isValid());
    }
    EXPECT_EQ(catcher.opened.size(), 1);
    EXPECT_TRUE(
        AnnotationUrlToOpen(QStringLiteral("http://example.invalid/") + QString(1000, u'a')).isValid());
}

// The display font follows the zoom and the picture's resolution; a picture
// without one counts as the screen's.
TEST(EditorAnnotations, DisplayFontSize)
{
    struct Case {
        int size, permille, picture, screen, tenths;
    };
    const Case cases[] = {{160, 1000, 96, 96, 160}, {160, 500, 96, 96, 80}, {160, 1000, 300, 96, 500},
        {160, 1000, 0, 96, 160}, {165, 333, 72, 96, 40}, {160, 2000, 0, 0, 320}};
    for (const Case& c : cases)
        EXPECT_EQ(CAnnWnd::DisplayPointTenths(c.size, c.permille, c.picture, c.screen), c.tenths)
            << c.size << ' ' << c.permille << ' ' << c.picture;
}

// Every annotation command, for each kind of annotation selected and for none:
// whether it is offered, whether it carries a check mark and which, and what it
// does to the annotation and to the frame's defaults of its kind. A command that
// does not apply to the selected kind changes nothing even when run directly.
TEST(EditorAnnotations, EveryCommandByKind)
{
    Editor e;
    e.load(300, 200);
    // One of each kind, each with a state that one of its choices matches.
    std::vector<AnnotationData> start(5);
    start[AnnTextBox].Kind = AnnTextBox;
    start[AnnTextBox].Text = QStringLiteral("メモ");
    start[AnnTextBox].PointSize = 240;
    start[AnnTextBox].BackColor = 0xFFFFFF;
    start[AnnTextBox].Flags = AnnMemoFrame;
    start[AnnHilite].Kind = AnnHilite;
    start[AnnHilite].Color = 0xFF0000;
    start[AnnRedact].Kind = AnnRedact;
    start[AnnPointer].Kind = AnnPointer;
    start[AnnPointer].Flags = 2;
    start[AnnPointer].LineWidth = 3;
    start[AnnURL].Kind = AnnURL;
    start[AnnURL].Text = QStringLiteral("http://a.example/");
    start[AnnURL].PointSize = 120;
    const QRect places[]
        = {{10, 10, 80, 50}, {100, 10, 60, 40}, {170, 10, 50, 40}, {10, 100, 70, 60}, {100, 100, 150, 20}};
    for (int k = 0; k < 5; ++k) {
        start[size_t(k)].Left = places[k].left(), start[size_t(k)].Top = places[k].top();
        start[size_t(k)].Right = places[k].right() + 1, start[size_t(k)].Bottom = places[k].bottom() + 1;
    }
    // Fresh annotations, the one of the kind selected by a click (none: -1).
    auto select = [&](int kind) -> CAnnWnd* {
        if (e.canvas.AnnotationEditor().IsTextEditing())
            EndEdit(e);
        e.canvas.AnnotationEditor().SetAnnotations(start);
        e.canvas.AnnotationEditor().CreateAnnotationWindows();
        e.canvas.SetToolMode(3076);
        e.click(kind < 0 ? QPoint(290, 190) : places[kind].center());
        Commands().Refresh();
        return kind < 0 ? nullptr : e.canvas.AnnotationEditor().Annotation(kind);
    };

    const unsigned text = 1u << AnnTextBox | 1u << AnnURL, all = 0x1F;
    struct Row {
        int id;
        unsigned kinds; // bit per kind the command is offered for
        bool choice; // carries a check mark
    };
    std::vector<Row> rows = {{3080, all, false}, {3081, text, false}, {3082, all & ~(1u << AnnHilite), false},
        {3083, 1u << AnnTextBox, false}, {3084, text, false}, {32970, 1u << AnnTextBox, true},
        {32971, 1u << AnnTextBox, false}};
    for (int id = 3085; id <= 3091; ++id)
        rows.push_back({id, text, true});
    for (int id = 3100; id <= 3105; ++id)
        rows.push_back({id, 1u << AnnHilite, true});
    for (int id = 3110; id <= 3113; ++id)
        rows.push_back({id, 1u << AnnPointer, true});
    for (int id = 3120; id <= 3127; ++id)
        rows.push_back({id, 1u << AnnPointer, true});
    // The choices checked by each kind's start state. The check follows the
    // record alone: a memo's frame flag reads as the arrow's first direction,
    // whose item no memo menu shows.
    const std::vector<int> checked[] = {{3088, 32970, 3110}, {3102}, {}, {3111, 3122}, {3086}};

    for (int kind = -1; kind < 5; ++kind) {
        select(kind);
        ASSERT_EQ(e.canvas.AnnotationEditor().SelectedAnnotation() != nullptr, kind >= 0) << kind;
        for (const Row& r : rows) {
            const CCmdUI ui = Commands().Evaluate(r.id);
            EXPECT_EQ(ui.IsEnabled(), kind >= 0 && (r.kinds >> kind & 1u)) << kind << ' ' << r.id;
            EXPECT_EQ(ui.Checked().has_value(), r.choice) << kind << ' ' << r.id;
            const bool on = kind >= 0 && std::count(checked[kind].begin(), checked[kind].end(), r.id) > 0;
            EXPECT_EQ(ui.Checked().value_or(false), on) << kind << ' ' << r.id;
        }
    }

    // Run directly, a command of another kind leaves the annotation as it was.
    for (int kind = 0; kind < 5; ++kind)
        for (const Row& r : rows) {
            if (r.kinds >> kind & 1u)
                continue;
            CAnnWnd* a = select(kind);
            e.canvas.AnnotationEditor().OnAnnotationCommand(r.id);
            EXPECT_EQ(a->m_data, start[size_t(kind)]) << kind << ' ' << r.id;
            EXPECT_FALSE(a->m_bDeleted);
            EXPECT_FALSE(e.canvas.m_bAnnModified) << kind << ' ' << r.id;
        }

    // The effects of the commands that ask nothing: the annotation's record
    // afterwards and the frame's default the choice becomes.
    const MainFrameSettings& s = e.frame.settings;
    struct Effect {
        int kind, id;
        std::function<void(AnnotationData&)> change;
        std::function<int()> setting; // the frame's default afterwards, or none
        int expected;
    };
    const Effect effects[] = {
        {AnnTextBox, 32970, [](AnnotationData& d) { d.Flags = 0; }, {}, 0},
        {AnnTextBox, 32971, [](AnnotationData& d) { d.Flags = AnnMemoFrame | AnnMemoTransparent; }, {}, 0},
        {AnnTextBox, 3085, [](AnnotationData& d) { d.PointSize = 80; }, [&] { return s.IETextboxFontSize; },
            80},
        {AnnTextBox, 3091, [](AnnotationData& d) { d.PointSize = 720; }, [&] { return s.IETextboxFontSize; },
            720},
        {AnnURL, 3087, [](AnnotationData& d) { d.PointSize = 160; }, [&] { return s.IEUrlFontSize; }, 160},
        {AnnURL, 3090, [](AnnotationData& d) { d.PointSize = 480; }, [&] { return s.IEUrlFontSize; }, 480},
        {AnnHilite, 3100, [](AnnotationData& d) { d.Color = 0x00FFFF; }, [&] { return s.IEHiliteColor; },
            0x00FFFF},
        {AnnHilite, 3101, [](AnnotationData& d) { d.Color = 0xFFFF00; }, [&] { return s.IEHiliteColor; },
            0xFFFF00},
        {AnnHilite, 3103, [](AnnotationData& d) { d.Color = 0x00FF00; }, [&] { return s.IEHiliteColor; },
            0x00FF00},
        {AnnHilite, 3104, [](AnnotationData& d) { d.Color = 0x0000FF; }, [&] { return s.IEHiliteColor; },
            0x0000FF},
        {AnnHilite, 3105, [](AnnotationData& d) { d.Color = 0xFF00FF; }, [&] { return s.IEHiliteColor; },
            0xFF00FF},
        {AnnPointer, 3110, [](AnnotationData& d) { d.Flags = 1; }, {}, 0},
        {AnnPointer, 3112, [](AnnotationData& d) { d.Flags = 3; }, {}, 0},
        {AnnPointer, 3113, [](AnnotationData& d) { d.Flags = 4; }, {}, 0},
        {AnnPointer, 3120, [](AnnotationData& d) { d.LineWidth = 1; }, [&] { return s.IEPointerThick; }, 1},
        {AnnPointer, 3124, [](AnnotationData& d) { d.LineWidth = 5; }, [&] { return s.IEPointerThick; }, 5},
    };
    for (const Effect& x : effects) {
        CAnnWnd* a = select(x.kind);
        ASSERT_TRUE(Commands().Trigger(x.id)) << x.id;
        AnnotationData want = start[size_t(x.kind)];
        x.change(want);
        if (x.kind == AnnURL) {
            // A URL's box fits its text at the new size.
            EXPECT_EQ(e.canvas.AnnotationEditor().AnnotationWindowRect(a),
                QRect(places[x.kind].topLeft(), a->UrlTextSize()));
            want.Right = a->m_data.Right, want.Bottom = a->m_data.Bottom;
        }
        EXPECT_EQ(a->m_data, want) << x.id;
        EXPECT_TRUE(e.canvas.m_bAnnModified) << x.id;
        if (x.setting) {
            EXPECT_EQ(x.setting(), x.expected) << x.id;
        }
        // A choice made is checked; the frame toggled off is not.
        Commands().Refresh();
        if (Commands().Evaluate(x.id).Checked().has_value()) {
            EXPECT_EQ(Commands().Evaluate(x.id).Checked().value_or(false), x.id != 32970) << x.id;
        }
    }

    // Edit opens the text of a memo or a URL; delete takes any kind away.
    for (int kind : {int(AnnTextBox), int(AnnURL)}) {
        select(kind);
        ASSERT_TRUE(Commands().Trigger(3081));
        EXPECT_TRUE(e.canvas.AnnotationEditor().IsTextEditing()) << kind;
        EndEdit(e);
    }
    for (int kind = 0; kind < 5; ++kind) {
        CAnnWnd* a = select(kind);
        ASSERT_TRUE(Commands().Trigger(3080));
        EXPECT_TRUE(a->m_bDeleted) << kind;
        EXPECT_EQ(e.canvas.AnnotationEditor().SelectedAnnotation(), nullptr);
        EXPECT_EQ(e.canvas.AnnotationEditor().Annotations().size(), 4u);
    }

    // The memo's background colour through the colour dialog: opaque again.
    CAnnWnd* memo = select(AnnTextBox);
    memo->m_data.Flags |= AnnMemoTransparent;
    testsupport::WhenModal("QColorDialog", [](QWidget* w) {
        auto* dlg = static_cast<QColorDialog*>(w);
        dlg->setCurrentColor(QColor(0x12, 0x34, 0x56));
        dlg->accept();
    });
    ASSERT_TRUE(Commands().Trigger(3083));
    EXPECT_EQ(memo->m_data.BackColor, 0x563412u);
    EXPECT_EQ(memo->m_data.Flags, AnnMemoFrame);
    EXPECT_EQ(s.IETextboxBackColor, 0x563412);
}
