// A topic of 5,000 replies shown in the real info view: the page arrives whole, and the
// document the view holds is the one the engine makes of `zenta-cli page`'s bytes read from
// a file; the pages around it still show, each in turn.
#include <QSignalSpy>
#include <QWebEngineSettings>

#include <fstream>

#include "archive/connection.h"
#include "archive/query.h"
#include "archive/topic_list.h"
#include "base/codepage.h"
#include "browse/web_browser.h"
#include "render/topic_page.h"
#include "ui_test_support.h"

using namespace zenta;
using namespace zenta::test;

namespace {

// kForumWithTopics, topic 10 given 5,000 replies with line breaks, full-width spaces, board
// codes and Chinese text, each ending in its own number.
std::string BoardWithBigTopic() {
    return std::string(kForumWithTopics) + R"(
with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000)
insert into FORUM_REPLY select i, 10, 1,
  '第' || i || '楼：回复正文' || char(13, 10) || '第二行　[url]#r' || i || '[/url] 结尾' || i,
  printf('2003%04d', i), 1 from n;
)";
}

}  // namespace

class BigPageTest : public QObject {
    Q_OBJECT

private slots:
    void bigTopicIsShownWholeAsBuilt();
};

void BigPageTest::bigTopicIsShownWholeAsBuilt() {
    StartedWindow started(BoardWithBigTopic());
    Tindex& w = *started.window;
    w.show();
    QVERIFY(started.WaitForFirstPages());
    SelectPageByUser(w, 1);

    // The bytes `zenta-cli page` writes for the topic.
    std::string built;
    {
        Connection connection(started.folder.File("zenta.mdb"));
        Query row(&connection);
        OpenTopicRow(row, connection, Value::Integer(10));
        built = MakeTopicPage(connection, ReadTopicRow(row));
    }
    QVERIFY2(built.size() > 500 * 1024, "the page is not big enough to be served as a big page");

    // An ordinary page, the big one, an ordinary one again, the big one again: each replaces
    // the one before, the big one whole every time.
    for (const std::int64_t topic : {11, 10, 12, 10}) {
        QVERIFY(w.ShowTopic(Value::Integer(topic)));
        QVERIFY(WaitForLoad(w.listinfo, 60000));
        const QString text = PageText(w.listinfo);
        if (topic == 10) {
            QVERIFY2(text.startsWith(QStringLiteral("topic ten->回复:")), qPrintable(text.left(100)));
            QVERIFY2(text.contains(QStringLiteral("第5000楼：回复正文")) && text.trimmed().endsWith(QStringLiteral("结尾5000")),
                     qPrintable(text.right(100)));
        } else {
            QVERIFY2(text.startsWith(topic == 11 ? QStringLiteral("第十一") : QStringLiteral("topic twelve")),
                     qPrintable(text.left(100)));
        }
    }

    // The engine's own reading of the same bytes from a file, in a view of its own.
    const std::string file = started.folder.File("page.html");
    std::ofstream(file, std::ios::binary) << built;
    WebBrowser plain;
    plain.resize(w.listinfo->size());
    plain.show();
    BrowserNavigate(&plain, QString::fromStdString(file));
    QVERIFY(WaitForLoad(&plain, 60000));
    const QString expected = PageHtml(&plain);
    QVERIFY(expected.contains(QStringLiteral("结尾5000")));
    QCOMPARE(PageHtml(w.listinfo), expected);
    QVERIFY(started.messages.messages.empty());
}

ZENTA_UI_TEST_MAIN(BigPageTest)
#include "big_page_test.moc"
