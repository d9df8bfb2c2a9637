// The seam registry: scoped registrations nest and put the previous set back,
// a null entry stands for the substitute, and the first use of an unregistered
// seam is reported by name.
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "support/testenv.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The interface shape the registry asks for: a name, which the expected warning text contains, and
// a substitute that answers while nothing is registered.
class IGreeter
{
public:
    static constexpr const char* kSeamName = "IGreeter";
    // Only declared here, because the body builds a Greeter, which derives from this class and is
    // complete only further down.
    static IGreeter& Substitute();
    virtual ~IGreeter() = default;
    virtual QString Greet() = 0;
};

class IFarewell
{
public:
    static constexpr const char* kSeamName = "IFarewell";
    static IFarewell& Substitute();
    virtual ~IFarewell() = default;
    virtual QString Part() = 0;
};

class Greeter final : public IGreeter
{
public:
    explicit Greeter(QString text)
        : m_text(std::move(text))
    {
    }
    QString Greet() override { return m_text; }

private:
    QString m_text;
};

class Farewell final : public IFarewell
{
public:
    explicit Farewell(QString text)
        : m_text(std::move(text))
    {
    }
    QString Part() override { return m_text; }

private:
    QString m_text;
};

IGreeter& IGreeter::Substitute()
{
    // A function-local static is built on the first call and lives until the program ends, so the
    // returned reference outlasts any scope.
    static Greeter substitute(QStringLiteral("substitute"));
    return substitute;
}

IFarewell& IFarewell::Substitute()
{
    static Farewell substitute(QStringLiteral("substitute"));
    return substitute;
}

QString state()
{
    // Asks the registry anew on each call, so the text shows the set in force at that moment, for
    // example "hello/bye". Each call also counts as a use of both seams and can log their
    // warnings.
    return Seam<IGreeter>().Greet() + u'/' + Seam<IFarewell>().Part();
}

// Collects the warnings logged while it lives, with the registry's warning on.
class WarningCapture
{
public:
    // The setter's return value is kept and handed back in the destructor, so the switch ends as
    // it was found. Clearing the list drops what an earlier capture left there.
    WarningCapture()
        : m_wasOn(SetSeamWarningsForTests(true))
    {
        s_warnings.clear();
        // Qt takes a plain function pointer here, so the lambda can't capture this and has to
        // write to a static list. Messages of other types are dropped while the capture lives.
        m_previous
            = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                  if (type == QtWarningMsg)
                      s_warnings.append(text);
              });
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        SetSeamWarningsForTests(m_wasOn);
    }
    // Shared by all captures, so a second one built while the first lives would empty the first
    // one's list.
    static QStringList s_warnings;

private:
    bool m_wasOn;
    QtMessageHandler m_previous = nullptr;
};
QStringList WarningCapture::s_warnings;

} // namespace

TEST(Seams, NestedScopesPutThePreviousSetBack)
{
    // Declared before the scopes, which hold pointers to them; locals are destroyed in reverse
    // order, so these outlive each registration.
    Greeter hello(QStringLiteral("hello")), hi(QStringLiteral("hi"));
    Farewell bye(QStringLiteral("bye"));
    // Starting from nothing keeps whatever was registered before this test out of the results.
    ScopedSeams none(SeamSet(), ScopedSeams::FromNothing);
    EXPECT_EQ(state(), QStringLiteral("substitute/substitute"));
    {
        ScopedSeams outer(SeamSet().set<IGreeter>(&hello).set<IFarewell>(&bye));
        EXPECT_EQ(state(), QStringLiteral("hello/bye"));
        {
            // Over the current set: only the greeter changes.
            ScopedSeams inner(SeamSet().set<IGreeter>(&hi));
            EXPECT_EQ(state(), QStringLiteral("hi/bye"));
            {
                // A null entry stands for the substitute.
                ScopedSeams innermost(SeamSet().set<IFarewell>(nullptr));
                EXPECT_EQ(state(), QStringLiteral("hi/substitute"));
            }
            EXPECT_EQ(state(), QStringLiteral("hi/bye"));
            {
                // Although the enclosing scope has "hi", the greeter falls back to its substitute:
                // FromNothing inherits no entry.
                ScopedSeams bare(SeamSet().set<IFarewell>(&bye), ScopedSeams::FromNothing);
                EXPECT_EQ(state(), QStringLiteral("substitute/bye"));
            }
            EXPECT_EQ(state(), QStringLiteral("hi/bye"));
        }
        EXPECT_EQ(state(), QStringLiteral("hello/bye"));
        {
            // A registration made inside a scope ends with it.
            ScopedSeams inner;
            RegisterSeams(SeamSet().set<IGreeter>(&hi).set<IFarewell>(nullptr));
            EXPECT_EQ(state(), QStringLiteral("hi/substitute"));
        }
        EXPECT_EQ(state(), QStringLiteral("hello/bye"));
    }
    EXPECT_EQ(state(), QStringLiteral("substitute/substitute"));
}

TEST(Seams, TheFirstUseOfAnUnregisteredSeamIsReportedByName)
{
    Greeter hello(QStringLiteral("hello"));
    WarningCapture capture;
    ScopedSeams none(SeamSet(), ScopedSeams::FromNothing);

    EXPECT_EQ(Seam<IGreeter>().Greet(), QStringLiteral("substitute"));
    EXPECT_EQ(Seam<IGreeter>().Greet(), QStringLiteral("substitute"));
    // Two uses, one warning. ASSERT stops the test here, since the next check reads element 0.
    ASSERT_EQ(WarningCapture::s_warnings.size(), 1);
    EXPECT_EQ(WarningCapture::s_warnings[0],
        QStringLiteral("Seam IGreeter is not registered; its substitute answers"));

    {
        // A registered seam is used quietly; a scope that starts from nothing
        // reports again.
        ScopedSeams registered(SeamSet().set<IGreeter>(&hello));
        EXPECT_EQ(Seam<IGreeter>().Greet(), QStringLiteral("hello"));
        EXPECT_EQ(WarningCapture::s_warnings.size(), 1);
        ScopedSeams fresh(SeamSet(), ScopedSeams::FromNothing);
        Seam<IGreeter>().Greet();
        Seam<IFarewell>().Part();
        // Skips the warning checked above, leaving one for each seam in the order of use.
        EXPECT_EQ(WarningCapture::s_warnings.mid(1),
            (QStringList{QStringLiteral("Seam IGreeter is not registered; its substitute answers"),
                QStringLiteral("Seam IFarewell is not registered; its substitute answers")}));
    }
    // Back in the outer scope, IGreeter was reported already.
    Seam<IGreeter>().Greet();
    // One warning from the outer scope and two from the fresh one make three; this last use added
    // none.
    EXPECT_EQ(WarningCapture::s_warnings.size(), 3);

    // Without the warning switched on nothing is logged.
    ScopedSeams quiet(SeamSet(), ScopedSeams::FromNothing);
    // The new scope has reported nothing yet, so only the switch can explain the silence. The
    // capture's destructor still restores the value it found.
    SetSeamWarningsForTests(false);
    Seam<IFarewell>().Part();
    EXPECT_EQ(WarningCapture::s_warnings.size(), 3);
}

TEST(Seams, TheMessageRecorderTakesTheBoxesWhileItLivesOnly)
{
    testsupport::MessageRecorder outer;
    {
        testsupport::MessageRecorder inner;
        inner.queueAnswer(IDNO);
        EXPECT_EQ(ShowMessage(QStringLiteral("inner"), QString(), MB_YESNO), IDNO);
        EXPECT_EQ(inner.lastText(), QStringLiteral("inner"));
    }
    // The inner recorder's queued IDNO is gone with it; with no answer queued, a yes/no box gets
    // IDYES.
    EXPECT_EQ(ShowMessage(QStringLiteral("outer"), QString(), MB_YESNO), IDYES);
    // One, not two: the inner box went to the inner recorder alone.
    EXPECT_EQ(outer.count(), 1u);
    EXPECT_EQ(outer.lastText(), QStringLiteral("outer"));
}
