// What a column can hold, as its field tells before anything is written, and
// the exact arithmetic of the database: each answer is checked against what
// the database itself accepts or refuses.
#include "TestDatabase.h"

using db::Decimal;

namespace {

Decimal D(const char* text) { return Decimal::FromString(text); }

// One expected answer serves both the field and the database, so a row cannot pass when the two
// disagree. For example N42, a numeric(4,2), is kept as a 16-bit integer at two places: 327.67 is
// 32767 and fits, 327.68 is 32768 and does not, although four digits would suggest a limit of
// 99.99.
struct Case {
  const char* column;
  const char* value;
  bool holds;
};

// Exact numbers are stored as the integer of their SQL type at their scale;
// the declared precision does not narrow that.
const Case kCases[] = {
    {"S", "32767", true},
    {"S", "32768", false},
    {"S", "-32768", true},
    {"I", "2147483647", true},
    {"I", "2147483648", false},
    {"B", "9223372036854775807", true},
    {"B", "9223372036854775808", false},
    {"N42", "327.67", true},
    {"N42", "327.68", false},
    {"N92", "21474836.47", true},
    {"N92", "21474836.48", false},
    {"Q", "99999999999", true},
    {"Q", "4820000000042", true},
    {"Q", "9223372036854.775807", true},
    {"Q", "9223372036854.775808", false},
    {"Q", "-9223372036854.775808", true},
    {"Q", "-9223372036854.775809", false},
    {"Q", "100000000000000000000", false},
    {"P", "9223372036854775.807", true},
    {"P", "9223372036854775.8074", true},  // rounds to the column's 3 places
    {"P", "9223372036854775.8075", false},
    {"D", "1000000000000000000000000000000000000", true},
};

class FieldLimitsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Exec("create table T (ID integer not null primary key, S smallint, I integer, B bigint, N42 numeric(4,2), "
         "N92 numeric(9,2), Q numeric(18,6), P numeric(18,3), D double precision, TXT varchar(20))");
    // DatabaseStores updates the row with ID 1; without it no value would ever be stored, and the
    // comparison with the database would mean nothing.
    Exec("insert into T (ID) values (1)");
  }

  // The caller owns the data set, so one open select can serve a whole table of cases. Later calls
  // set the same properties again and skip Open.
  db::Field& FieldOf(db::DataSet& ds, const char* column) {
    ds.SetDatabase(&database);
    ds.SetTransaction(&read);
    ds.SetSelectSQL("select * from T");
    if (!ds.Active()) ds.Open();
    return ds.FieldByName(column);
  }

  // Tries the value for real and takes any database error as a refusal. Either way write has ended
  // when it returns, so the next case starts its own transaction; an accepted value simply
  // replaces the previous one in the row.
  bool DatabaseStores(const char* column, const Decimal& value) {
    db::Query q(&database, &write);
    q.SetSQL(std::string("update T set ") + column + " = :V where ID = 1");
    q.ParamByName("V").SetAsDecimal(value);
    try {
      q.ExecQuery();
      // Inside the try, so that an error raised only at commit counts as a refusal too.
      write.Commit();
      return true;
    } catch (const db::Error&) {
      if (write.Active()) write.Rollback();
      return false;
    }
  }
};

}  // namespace

TEST_F(FieldLimitsTest, AFieldHoldsWhatItsColumnStores) {
  db::DataSet ds;
  for (const Case& c : kCases) {
    const Decimal value = D(c.value);
    EXPECT_EQ(FieldOf(ds, c.column).CanHold(value), c.holds) << c.column << " " << c.value;
    EXPECT_EQ(DatabaseStores(c.column, value), c.holds) << c.column << " " << c.value << " in the database";
  }
}

// A varchar(20) could keep the text of 1, yet CanHold answers false: it speaks of numeric columns
// only.
TEST_F(FieldLimitsTest, ATextFieldHoldsNoNumber) {
  db::DataSet ds;
  EXPECT_FALSE(FieldOf(ds, "TXT").CanHold(D("1")));
}

// The table gives no expected answers: whether the server computes the product is itself the
// expectation. The price has three places and the quantity six, so the product has nine. There
// 9223372036.854 is the integer 9223372036854000000, just below the largest 64-bit value, and
// 9223372036.855 is just above it.
TEST_F(FieldLimitsTest, ExactArithmeticHoldsWhatTheDatabaseComputes) {
  const struct {
    const char* price;
    const char* quantity;
  } cases[] = {{"32.5", "99999999"}, {"32.5", "99999999999"}, {"0.001", "9223372036854.775807"},
               {"9223372036.854", "1"}, {"9223372036.855", "1"}, {"-9223372036.854", "1"}};
  for (const auto& c : cases) {
    db::Query q(&database, &read);
    q.SetSQL("select cast(:P as numeric(18,3)) * cast(:Q as numeric(18,6)) from RDB$DATABASE");
    q.ParamByName("P").SetAsDecimal(D(c.price));
    q.ParamByName("Q").SetAsDecimal(D(c.quantity));
    bool computed = true;
    try {
      q.ExecQuery();
    } catch (const db::Error&) {
      computed = false;
    }
    // Ends the select's transaction after a success or an error, so that each case starts afresh.
    if (read.Active()) read.Commit();
    // Rescaling repeats the two casts of the SQL. Without it 32.5 would enter with one place
    // instead of three, and the product would not have the scale the server works at.
    const Decimal product = D(c.price).Rescaled(3) * D(c.quantity).Rescaled(6);
    EXPECT_EQ(db::FitsExactArithmetic(product), computed) << c.price << " x " << c.quantity;
  }
}
