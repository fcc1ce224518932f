/*
 * Creates, feeds and detaches the FTS5 trigram index over the titles in FORUM_TOPICS.
 * CreateTopicTitleIndex builds the index only when that table has both TOPIC_ID and t_subject,
 * then rebuilds it from the existing rows. PrepareTitleIndexInsert returns an empty Statement
 * unless an fts5 table of that name exists. DropTitleIndexTriggers drops the triggers only after a
 * read finds one.
 */
#include "archive/topic_title_index.h"

#include <sqlite3.h>

#include "archive/sqlite_handles.h"

namespace zenta {
namespace {

bool HasTopicColumns(sqlite3* db) {
    Statement count = Statement::Try(db,
                                     "select count(*) from pragma_table_info('FORUM_TOPICS') "
                                     "where name in ('TOPIC_ID', 't_subject') collate nocase");
    // The IN list names two columns, matched without regard to case, so a count of 2 means both
    // exist; a failed prepare or step counts as absent.
    return count && count.Step() && sqlite3_column_int(count.get(), 0) == 2;
}

}  // namespace

void CreateTopicTitleIndex(sqlite3* db) {
    if (!HasTopicColumns(db)) return;
    // The trigram index reads the titles from FORUM_TOPICS itself (external content), so it
    // holds no second copy of them.
    ExecuteStatements(db, R"(
CREATE VIRTUAL TABLE IF NOT EXISTS topic_title_trigrams USING fts5(
  t_subject, content='FORUM_TOPICS', content_rowid='TOPIC_ID', tokenize='trigram');
INSERT INTO topic_title_trigrams(topic_title_trigrams) VALUES ('rebuild');
)");
}

Statement PrepareTitleIndexInsert(sqlite3* db) {
    Statement present = Statement::Try(
        db, "select 1 from sqlite_master where type = 'table' and name = 'topic_title_trigrams' and sql like "
            "'CREATE VIRTUAL TABLE%USING fts5%'");
    // The sql pattern also rejects an ordinary table that merely bears the name.
    if (!present || !present.Step()) return Statement();
    return Statement(db,
                     "INSERT INTO topic_title_trigrams(rowid, t_subject) "
                     "SELECT TOPIC_ID, t_subject FROM FORUM_TOPICS WHERE TOPIC_ID IN (SELECT value FROM json_each(?1)) "
                     "ORDER BY TOPIC_ID");
}

void DropTitleIndexTriggers(sqlite3* db) {
    // Looked for first: dropping is a write, which would wait for another instance's merge.
    Statement present = Statement::Try(
        db, "select 1 from sqlite_master where type = 'trigger' and name like 'topic_title_%'");
    if (!present || !present.Step()) return;
    present = Statement();
    ExecuteStatements(db, R"(
DROP TRIGGER IF EXISTS topic_title_insert;
DROP TRIGGER IF EXISTS topic_title_delete;
DROP TRIGGER IF EXISTS topic_title_update;
)");
}

}  // namespace zenta
