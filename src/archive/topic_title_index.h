// The trigram index of the topics' titles, which the title search asks first on big boards.
// It is kept up to date by the code that adds topics (the merge), not by triggers: with
// trusted schema off, a trigger may not write a full-text table.
#pragma once

#include "archive/sqlite_handles.h"

struct sqlite3;

namespace zenta {

// Creates the index, the table topic_title_trigrams, after a bulk load: it is filled from
// the rows there. An archive whose FORUM_TOPICS lacks TOPIC_ID or t_subject is left without it.
void CreateTopicTitleIndex(sqlite3* db);

// The statement that adds to the index the titles of the topics whose TOPIC_IDs are bound as ?1,
// a JSON array (one statement for many: FTS5 writes a segment at every statement's end); an
// empty Statement when the archive has no index.
Statement PrepareTitleIndexInsert(sqlite3* db);

// Drops the triggers that kept the index in older archives: they cannot run any more.
void DropTitleIndexTriggers(sqlite3* db);

}  // namespace zenta
