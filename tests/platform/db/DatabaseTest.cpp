#include "TestDatabase.h"

TEST_F(DbTest, ConnectsAndLooksUpOneValue) {
    EXPECT_TRUE(database.Connected());
    const db::Variant v = db::QueryValue(database, read, "select cast(:a as integer) + 1 from rdb$database", {{"A", std::int64_t{41}}});
    EXPECT_EQ(db::ToInt64(v), 42);
}
