// Add data on the real window: the dialog answered, the message boxes recorded, the main
// archive read back.
#include <QPushButton>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/login.h"
#include "app/program.h"
#include "app/topic_list_model.h"
#include "archive/query.h"
#include "support/scoped_environment.h"
#include "ui_test_support.h"

using namespace zenta;
using namespace zenta::test;

namespace {

// These are compared exactly with the message boxes the window shows. The \r in kRestart separates
// its lines, as it also separates the report lines that follow it.
const QString kSelectFile = QStringLiteral("Please Select Target Data File！");
const QString kCollecting = QStringLiteral("Collecting Need A Few Time，Please Waiting... ...");
const QString kRestart =
    QStringLiteral("Date Collect Take Effect After Restart\rYou Can Collect Many Times Then Restart！");

// A main window whose dialog answers with `fileName` (or is cancelled when it is null).
struct AddDataWindow : StartedWindow {
    // The dialog's answer: a null fileName cancels it, any other value is filled in as the chosen
    // name and accepted. The int argument is left untouched.
    explicit AddDataWindow(const std::optional<QString>& fileName, const std::string& board = kSmallBoard,
                           Tlogin_dir* progress = nullptr)
        : StartedWindow(board, progress) {
        environment.Set("XDG_CACHE_HOME", folder.File("cache"));
        window->OpenDialog1.SetAnswer([fileName](QString& name, int&) {
            if (!fileName) return false;
            name = *fileName;
            return true;
        });
    }

    // Rows are counted through the window's own connection, so the counts are what the window sees
    // after a merge.
    std::int64_t Rows(const char* table) {
        Query q(&window->ADOConnection1);
        q.SQL().Add(std::string("select count(*) from ") + table);
        q.Open();
        return q.Fields(0).integer();
    }

    QStringList Texts() const {
        QStringList texts;
        for (const auto& message : messages.messages) texts << message.text;
        return texts;
    }

    ScopedEnvironment environment;
};

// A native source of many rows, so that the copy reports progress several times (batches
// of 20,000 source rows); its path in `dir`.
std::string ManyRows(const TempDir& dir) {
    const std::string source = dir.File("board.mdb");
    if (RunCli("generate '" + source + "' --topics 30000 --replies 60000") != 0)
        QTest::qFail("zenta-cli generate failed", __FILE__, __LINE__);
    return source;
}

}  // namespace

class AddDataTest : public QObject {
    Q_OBJECT

private slots:
    void jetSourcesPlainAndCompressedAreMergedOnce_data();
    void jetSourcesPlainAndCompressedAreMergedOnce();
    void windowIsDisabledOnlyDuringTheCopyWithProgressShown();
    void cancelKeepsWholeBatchesAndListsEachTable();
    void aForumListedAfterAMergeCountsTheMembersItBrought();
    void cancelledOrBlankChoiceMergesNothing_data();
    void cancelledOrBlankChoiceMergesNothing();
    void fileThatIsNoArchiveGoesToTheDefaultReport_data();
    void fileThatIsNoArchiveGoesToTheDefaultReport();
    void fileNamedOnTheCommandLineIsOfferedForAddData_data();
    void fileNamedOnTheCommandLineIsOfferedForAddData();
};

void AddDataTest::jetSourcesPlainAndCompressedAreMergedOnce_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("picked");
    // Only the picked name decides how the file is read. Only a final .znt, in any case, is read
    // as compressed; extra.znt.mdb and a name with no extension are read plain, which is why they
    // hold the Jet fixture.
    QTest::newRow("Jet file") << QStringLiteral("sample-extra.mdb") << QStringLiteral("extra.mdb");
    QTest::newRow("compressed, extension in capitals")
        << QStringLiteral("sample-extra.znt") << QStringLiteral("Extra.ZNT");
    QTest::newRow(".znt before a further extension: plain")
        << QStringLiteral("sample-extra.mdb") << QStringLiteral("extra.znt.mdb");
    QTest::newRow("no extension: plain") << QStringLiteral("sample-extra.mdb") << QStringLiteral("extra");
}

void AddDataTest::jetSourcesPlainAndCompressedAreMergedOnce() {
    QFETCH(QString, fixture);
    QFETCH(QString, picked);
    if (!FixturesAvailable()) QSKIP("shared fixtures not present");
    TempDir dir;
    const std::string source = dir.File(picked.toStdString());
    std::filesystem::copy_file(FixturePath(fixture.toStdString()), source);
    AddDataWindow w(QString::fromStdString(source));
    // Counted before the merge, so the checks that follow hold whatever kSmallBoard already
    // contains.
    const std::int64_t topics = w.Rows("FORUM_TOPICS");
    QTest::mouseClick(w.window->inmdb, Qt::LeftButton);
    // The first box is the waiting message. The second is the restart notice followed by one line
    // per table with its added, already present and not copied counts. A table the source lacks is
    // reported with zeros and a note.
    QCOMPARE(
        w.Texts(),
        (QStringList{
            kCollecting,
            kRestart +
                QStringLiteral(
                    "\rFORUM_CATEGORY: 4 added, 1 already present, 0 not copied"
                    "\rFORUM_FORUM: 3 added, 1 already present, 0 not copied"
                    "\rFORUM_MEMBERS: 0 added, 0 already present, 0 not copied (the source archive has no such table)"
                    "\rFORUM_REPLY: 24 added, 0 already present, 0 not copied"
                    "\rFORUM_TOPICS: 10 added, 0 already present, 0 not copied")}));
    QCOMPARE(w.Rows("FORUM_TOPICS"), topics + 10);
    // Again: every row is refused as already present, and both messages show.
    w.messages.messages.clear();
    QTest::mouseClick(w.window->inmdb, Qt::LeftButton);
    QCOMPARE(w.Texts().size(), 2);
    QVERIFY(w.Texts()[1].contains(QStringLiteral("FORUM_TOPICS: 0 added, 10 already present, 0 not copied")));
    QCOMPARE(w.Rows("FORUM_TOPICS"), topics + 10);
    QVERIFY(w.window->isEnabled());
    // After the merge the window's topic list is no longer open.
    QVERIFY(!w.window->rs.Active());
}

void AddDataTest::windowIsDisabledOnlyDuringTheCopyWithProgressShown() {
    TempDir dir;
    const std::string source = ManyRows(dir);
    Tlogin_dir progress;
    AddDataWindow w(QString::fromStdString(source), kSmallBoard, &progress);
    // Samples taken while the copy runs (after the waiting message, before the closing one).
    QList<bool> enabledDuringCopy;
    QList<bool> progressShown;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (w.messages.messages.size() != 1) return;
        enabledDuringCopy << w.window->isEnabled();
        progressShown << progress.isVisible();
    });
    sampler.start(0);
    QVERIFY(w.window->isEnabled());
    QTest::mouseClick(w.window->inmdb, Qt::LeftButton);
    sampler.stop();
    QCOMPARE(w.Texts().size(), 2);
    // A non-empty list proves that samples were taken during the copy, so the two contains checks
    // that follow are not vacuous.
    QVERIFY(!enabledDuringCopy.isEmpty());
    QVERIFY(!enabledDuringCopy.contains(true));
    QVERIFY(!progressShown.contains(false));
    QVERIFY(w.window->isEnabled());
    QVERIFY(!progress.isVisible());
    QCOMPARE(progress.progressbar1->value(), 100);
    QVERIFY(w.Texts()[1].contains(QStringLiteral("FORUM_REPLY: 60000 added")));
}

void AddDataTest::cancelKeepsWholeBatchesAndListsEachTable() {
    TempDir dir;
    const std::string source = ManyRows(dir);
    Tlogin_dir progress;
    AddDataWindow w(QString::fromStdString(source), kSmallBoard, &progress);
    const char* tables[] = {"FORUM_CATEGORY", "FORUM_FORUM", "FORUM_MEMBERS", "FORUM_REPLY", "FORUM_TOPICS"};
    std::map<QString, std::int64_t> before;
    for (const char* table : tables) before[table] = w.Rows(table);
    // The user presses Cancel once the copy has made some progress; the window keeps painting.
    int clicks = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Cancel is pressed only once the progress bar has moved above 0 and while the button is
        // enabled. The check that clicks equals 1 then shows these conditions stopped holding
        // after the first press.
        if (w.messages.messages.size() != 1 || !progress.isVisible() || progress.progressbar1->value() == 0) return;
        if (!progress.cancelButton->isEnabled()) return;
        QTest::mouseClick(progress.cancelButton, Qt::LeftButton);
        ++clicks;
    });
    user.start(0);
    QTest::mouseClick(w.window->inmdb, Qt::LeftButton);
    user.stop();
    QCOMPARE(clicks, 1);
    QCOMPARE(w.Texts().size(), 2);
    QStringList lines = w.Texts()[1].split(u'\r');
    // The first line is the cancelled note, followed by kRestart's two lines, and then the five
    // table lines.
    QCOMPARE(lines.mid(0, 3), (QStringList{QStringLiteral("Date Collect Cancelled，The Rows Collected Before Are Kept")} +
                               kRestart.split(u'\r')));
    lines = lines.mid(3);
    QCOMPARE(lines.size(), 5);
    // Each table's line tells the truth, and a cancelled table holds whole batches of 20,000 source rows.
    const QRegularExpression line(QStringLiteral("^(\\w+): (\\d+) added, (\\d+) already present, (\\d+) not copied(.*)$"));
    std::int64_t notCopied = 0;
    for (int i = 0; i < 5; ++i) {
        QRegularExpressionMatch m = line.match(lines[i]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[i]));
        QCOMPARE(m.captured(1), QString(tables[i]));
        const std::int64_t added = m.captured(2).toLongLong();
        // Each table grew by exactly the number its line reports as added.
        QCOMPARE(w.Rows(tables[i]), before[tables[i]] + added);
        notCopied += m.captured(4).toLongLong();
        if (m.captured(5) == QStringLiteral(" (cancelled)"))
            QCOMPARE((added + m.captured(3).toLongLong()) % 20000, 0);
    }
    // Some rows left uncopied shows that the cancel took effect before the copy finished.
    QVERIFY(notCopied > 0);
    QVERIFY(w.window->isEnabled());
    QVERIFY(!progress.isVisible());
}

void AddDataTest::aForumListedAfterAMergeCountsTheMembersItBrought() {
    // 综合讨论 holds 300 topics by Tom and 300 by author 5, whose member row only the merge brings:
    // more than the grid walks before its first paint, so that its length is the count's.
    TempDir dir;
    const std::string source = dir.File("members.mdb");
    // The source archive holds only member 5, the row the merge brings.
    MakeArchive(source, "insert into FORUM_MEMBERS values (5, 'Late', NULL, 0);");
    // Topic i gets author 1 + 4 * (i % 2): an odd i gives 5 and an even i gives 1, so 300 each
    // among the 600 topics.
    AddDataWindow w(QString::fromStdString(source), std::string(kSmallBoard) + R"(
insert into FORUM_MEMBERS values (1, 'Tom', NULL, 0);
with recursive n(i) as (select 1 union all select i + 1 from n where i < 600)
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject) select i, 1, 1, 1 + 4 * (i % 2), 'topic ' || i from n;
)");
    Tindex& window = *w.window;
    QTreeWidgetItem* forum =
        window.TreeView1->findItems(QStringLiteral("综合讨论"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(forum);
    window.TreeView1->setCurrentItem(forum);
    window.TreeView1Click(window.TreeView1);
    // Before the merge only Tom's 300 topics are listed, as author 5 has no member row yet.
    QCOMPARE(window.DataSource1->rowCount(), 300);
    QTest::mouseClick(window.inmdb, Qt::LeftButton);
    QCOMPARE(w.Texts().size(), 2);
    QVERIFY2(w.Texts()[1].contains(QStringLiteral("FORUM_MEMBERS: 1 added")), qPrintable(w.Texts()[1]));
    // The merge leaves the grid empty, and a new click on the forum lists all 600 topics.
    QCOMPARE(window.DataSource1->rowCount(), 0);
    window.TreeView1Click(window.TreeView1);
    QCOMPARE(window.DataSource1->rowCount(), 600);
}

void AddDataTest::cancelledOrBlankChoiceMergesNothing_data() {
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("fileName");
    // One row cancels the dialog; the other accepts a name made only of blanks and a tab.
    QTest::newRow("cancelled") << false << QString();
    QTest::newRow("blanks and a tab only") << true << QStringLiteral(" \t ");
}

void AddDataTest::cancelledOrBlankChoiceMergesNothing() {
    QFETCH(bool, answered);
    QFETCH(QString, fileName);
    AddDataWindow w(answered ? std::optional<QString>(fileName) : std::nullopt,
                    std::string(kSmallBoard) +
                        "insert into FORUM_MEMBERS values (1, 'Tom', NULL, 1);"
                        "insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject) "
                        "values (7, 1, 1, 1, 'Hello');");
    const std::int64_t categories = w.Rows("FORUM_CATEGORY");
    // Listed as a click on the forum's node lists it: through the grid's window over the list.
    QTreeWidgetItem* forum =
        w.window->TreeView1->findItems(QStringLiteral("综合讨论"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(forum);
    w.window->TreeView1->setCurrentItem(forum);
    w.window->TreeView1Click(w.window->TreeView1);
    QCOMPARE(w.window->DataSource1->rowCount(), 1);
    QTest::mouseClick(w.window->inmdb, Qt::LeftButton);
    // Only the select-file box shows: no waiting message and no report.
    QCOMPARE(w.Texts(), QStringList{kSelectFile});
    // The topic list is closed and the grid shows no rows, even though nothing was merged.
    QVERIFY(!w.window->rs.Active());
    QCOMPARE(w.window->DataSource1->rowCount(), 0);
    QCOMPARE(w.Rows("FORUM_CATEGORY"), categories);
    QVERIFY(w.window->isEnabled());
}

void AddDataTest::fileThatIsNoArchiveGoesToTheDefaultReport_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("message");
    // Each row gives the file's name, the bytes written into it, and a text the error box must
    // contain.
    QTest::newRow("HTML page") << QStringLiteral("page.html") << QStringLiteral("<html><body>hello</body></html>")
                               << QStringLiteral("is not an archive");
    QTest::newRow("damaged compressed archive")
        << QStringLiteral("bad.znt") << QStringLiteral("\x10\x00\x00\x00xxxxxxxx") << QStringLiteral("error.");
}

void AddDataTest::fileThatIsNoArchiveGoesToTheDefaultReport() {
    QFETCH(QString, name);
    QFETCH(QString, bytes);
    QFETCH(QString, message);
    TempDir dir;
    const std::string path = dir.File(name.toStdString());
    std::ofstream(path, std::ios::binary) << bytes.toStdString();
    AddDataWindow w(QString::fromStdString(path));
    QTest::mouseClick(w.window->inmdb, Qt::LeftButton);
    // A single box is shown, with the error icon, and the waiting message is never shown.
    QCOMPARE(w.messages.messages.size(), size_t{1});
    QCOMPARE(w.messages.messages[0].icon, MessageIcon::Error);
    QVERIFY2(w.messages.messages[0].text.contains(message), qPrintable(w.messages.messages[0].text));
    QVERIFY(w.window->isEnabled());
}

void AddDataTest::fileNamedOnTheCommandLineIsOfferedForAddData_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("answer");
    QTest::newRow("compressed archive, yes") << QStringLiteral("sample-extra.znt") << true;
    QTest::newRow("Jet file, yes") << QStringLiteral("sample-extra.mdb") << true;
    QTest::newRow("compressed archive, no") << QStringLiteral("sample-extra.znt") << false;
}

void AddDataTest::fileNamedOnTheCommandLineIsOfferedForAddData() {
    QFETCH(QString, fixture);
    QFETCH(bool, answer);
    if (!FixturesAvailable()) QSKIP("shared fixtures not present");
    TempDir dir;
    ScopedEnvironment environment;
    environment.Set("XDG_CACHE_HOME", dir.File("cache"));
    const std::string main = dir.File("zenta.mdb");
    MakeArchive(main, kSmallBoard);
    const std::string named = dir.File(fixture.toStdString());
    std::filesystem::copy_file(FixturePath(fixture.toStdString()), named);
    MessageRecorder messages;
    messages.answer = answer;
    // The window closes once the boxes are all there (the question, then the two of Add data).
    const size_t expected = answer ? 3 : 1;
    bool shownWhenAsked = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        // Every 50 ms the timer checks whether all expected boxes are recorded and the main window
        // exists. When they are, it notes whether the window was visible and then closes it.
        if (messages.messages.empty() || messages.messages.size() < expected || !zenta::index) return;
        shownWhenAsked = zenta::index->isVisible();
        zenta::index->close();
    });
    closer.start(50);
    QTimer guard;
    guard.setSingleShot(true);
    // After 60 seconds the application exits with 3, so a hang fails the comparison with 0 below
    // instead of blocking the test.
    connect(&guard, &QTimer::timeout, [] { QApplication::exit(3); });
    guard.start(60000);
    QCOMPARE(RunProgram(QString::fromStdString(named), {main}), 0);
    QVERIFY(shownWhenAsked);
    QCOMPARE(messages.messages.size(), expected);
    QCOMPARE(messages.messages[0].icon, MessageIcon::Question);
    QCOMPARE(messages.messages[0].text,
             QStringLiteral("Add the data of \"%1\" to the main archive?").arg(QString::fromStdString(named)));
    Connection connection(main);
    Query topics(&connection);
    topics.SQL().Add("select count(*) from FORUM_TOPICS");
    topics.Open();
    if (answer) {
        QCOMPARE(messages.messages[1].text, kCollecting);
        QVERIFY2(messages.messages[2].text.contains(QStringLiteral("FORUM_TOPICS: 10 added")),
                 qPrintable(messages.messages[2].text));
        QCOMPARE(topics.Fields(0).integer(), std::int64_t{10});
    } else {
        // After a no, the main archive still has the 0 topics it was built with.
        QCOMPARE(topics.Fields(0).integer(), std::int64_t{0});
    }
    // The named file is only read.
    QVERIFY(ReadFile(named) == ReadFile(FixturePath(fixture.toStdString())));
}

ZENTA_UI_TEST_MAIN(AddDataTest)
#include "add_data_test.moc"
