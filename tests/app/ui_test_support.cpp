// Helpers for the window's tests; see ui_test_support.h.
#include "ui_test_support.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>

#include "app/page_control.h"
#include "browse/web_browser.h"

namespace zenta::test {

const char* const kSmallBoard =
    "insert into FORUM_CATEGORY values (1, '编程语言', 0, 1, 0);"
    "insert into FORUM_CATEGORY values (2, 'C++ 专区', 1, 1, 0);"
    "insert into FORUM_FORUM values (1, 1, '综合讨论', '', 0);"
    "insert into FORUM_FORUM values (2, 2, '标准库', '', 0);";

const char* const kForumWithTopics = R"(
insert into FORUM_CATEGORY values (1, '编程语言', 0, 1, 0);
insert into FORUM_FORUM values (1, 1, '综合讨论', '', 0);
insert into FORUM_MEMBERS values (1, 'Tom', NULL, 0);
insert into FORUM_TOPICS (TOPIC_ID, FORUM_ID, CAT_ID, T_AUTHOR, t_subject, t_date, t_message) values
  (10, 1, 1, 1, 'topic ten', '20030405', 'body of ten'), (11, 1, 1, 1, '第十一', '20030406', 'body of eleven'),
  (12, 1, 1, 1, 'topic twelve', '20030407', 'body of twelve');
)";

// The archive file is written before the window is made, since the window is given its path at
// construction.
StartedWindow::StartedWindow(const std::string& board, Tlogin_dir* progress) {
    MakeArchive(folder.File("zenta.mdb"), board);
    window = std::make_unique<Tindex>(QString::fromStdString(folder.File("zenta.mdb")), std::vector<std::string>{},
                                      progress);
    // Watched from the start: the two first pages may finish in either order.
    mainLoaded_ = std::make_unique<QSignalSpy>(window->WebBrowser1, &QWebEngineView::loadFinished);
    infoLoaded_ = std::make_unique<QSignalSpy>(window->listinfo, &QWebEngineView::loadFinished);
    // FormCreate runs only after both spies exist, so a first page that finishes during or soon
    // after start-up is still recorded.
    window->FormCreate(window.get());
}

bool StartedWindow::WaitForFirstPages() {
    for (QSignalSpy* spy : {mainLoaded_.get(), infoLoaded_.get()}) {
        // A spy that already holds a signal counts as done. Otherwise each view gets up to 20
        // seconds in turn, so the whole wait can reach 40 seconds.
        if (spy->isEmpty() && !spy->wait(20000)) return false;
    }
    return true;
}

PrivateUserFolders::PrivateUserFolders() {
    environment.Set("XDG_CONFIG_HOME", home.File("config"));
    environment.Set("XDG_DATA_HOME", home.File("data"));
}

void SelectPageByUser(Tindex& window, int page) {
    // The tab bar is found among the page control's children, and the tab's own rectangle gives
    // the click point. A click on the tab goes through the same path as the user, unlike setting
    // the index directly.
    QTabBar* tabs = window.PageControl1->findChild<QTabBar*>();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
}

void ClickForum(Tindex& window, const QString& caption) {
    window.TreeView1->expandAll();
    // The tree is expanded first so a nested forum has a visible rectangle to click. `value(0)`
    // gives null when no item matches, and the QVERIFY then records a failure and returns from
    // this helper.
    QTreeWidgetItem* forum = window.TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    QVERIFY(forum);
    QTest::mouseClick(window.TreeView1->viewport(), Qt::LeftButton, {},
                      window.TreeView1->visualItemRect(forum).center());
}

bool WaitForLoad(WebBrowser* view, int timeoutMs) {
    // The spy only sees loads that finish after this call. A page that finished earlier is not
    // counted, so callers start the load just before waiting.
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    return finished.wait(timeoutMs);
}

namespace {

// What one of the page's asynchronous readers (toPlainText, toHtml) hands back; empty on a
// time-out.
QString ReadPage(WebBrowser* view, void (QWebEnginePage::*reader)(const std::function<void(const QString&)>&) const) {
    QString text;
    bool done = false;
    QEventLoop loop;
    (view->page()->*reader)([&](const QString& result) {
        text = result;
        done = true;
        loop.quit();
    });
    // The timer belongs to the loop and ends it after 20 seconds. `text` is then still empty,
    // which callers read as a time-out.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!done) loop.exec();
    return text;
}

}  // namespace

QString PageText(WebBrowser* view) { return ReadPage(view, &QWebEnginePage::toPlainText); }

QString PageHtml(WebBrowser* view) { return ReadPage(view, &QWebEnginePage::toHtml); }

}  // namespace zenta::test
