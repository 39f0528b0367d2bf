// Shift report data sets on the demo data: yesterday's closed shift 1 with
// one saved bill (Борщ 2 x 80.75, Котлета 2 x 156.75, Пиво 65, a cancelled
// Капучино, 20 paid in bonuses) and today's open shift 2 with open bills only.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "appcore/MainModule.h"
#include "tests/appcore/billcore/BillTestSupport.h"

namespace {

// Opens the report data sets of the main module on a demo database and compares their rows,
// flattened to text, with sums worked out by hand. Session builds the module for one language, and
// SetUp starts with language 1. A test adds lines by SQL where the demo data lacks a case, sets
// the date parameters, opens the data set and reads it through Rows. A data set is closed before
// it is opened again with other dates, while Totals relies on a module whose sets are not open
// yet.
class ShiftReports : public ::testing::Test {
 protected:
  void SetUp() override { Session(1); }

  // Replaces the module, and with it the open data sets and their parameters; the database and its
  // rows stay.
  void Session(int lang) { m_ = billtest::NewModule(database_.File(), lang); }
  db::Variant Day(int offset) {
    // The date comes from the database, the same clock as current_date in the inserted rows. The
    // brackets keep a negative offset valid: current_date + (-1).
    return database_.Value("select current_date + (" + std::to_string(offset) + ") from rdb$database");
  }

  // Each row as its named columns joined by "|"; nulls are "null".
  static std::vector<std::string> Rows(db::DataSet& ds, std::initializer_list<const char*> columns) {
    std::vector<std::string> rows;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      std::string row;
      for (const char* c : columns) {
        const db::Field& f = ds.FieldByName(c);
        // Nulls are spelled out so that a missing value cannot pass for an empty string.
        row += (row.empty() ? "" : "|") + (f.IsNull() ? std::string("null") : f.AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Takes a copy and sorts by bytes, not by alphabet. Expected lists go through it as well, so a
  // comparison of totals does not depend on the order of the rows.
  static std::vector<std::string> Sorted(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // The totals of the shift opened `offset` days from today.
  std::vector<std::string> Totals(int offset) {
    // The date goes to the journal alone. SCashTotal gets no parameter here and is opened after
    // the journal, an order to keep.
    m_->SCashJornalSQL.ParamByName("IDDate").SetValue(Day(offset));
    m_->SCashJornalSQL.Open();
    m_->SCashTotal.Open();
    return Sorted(Rows(m_->SCashTotal, {"TEXT", "PAYTEXT", "AVALUE", "html_avalue"}));
  }

  // Adds a line to bill 5001, which counts in yesterday's shift. Price and quantity are text
  // pasted into the SQL, so decimals arrive exactly as written; with a box of 1 the quantity
  // serves as the factor too.
  void SaveLine(int key, int item, int colour, const char* price, const char* quantity) {
    database_.Exec(
        "insert into dealership03 (idkey, idinvoice03, idparent, idcommodity, idscheme, saleprice, idcolor,"
        " quantityfactor, quantitybox, quantity, salepriceexpect, salepricedoc, isgo, xf_print) values (" +
        std::to_string(key) + ", 5001, " + std::to_string(key) + ", " + std::to_string(item) + ", 0, " + price + ", " +
        std::to_string(colour) + ", " + quantity + ", 1, " + quantity + ", " + price + ", " + price + ", -1, 1)");
  }

  billtest::DemoDatabase database_;
  // Declared after the database, so it is destroyed first and the module never outlives the
  // database object.
  std::unique_ptr<TUniMainModule> m_;
};

TEST_F(ShiftReports, ShiftsOfADayWithTheirSums) {
  m_->SCashJornalSQL.ParamByName("IDDate").SetValue(Day(-1));
  m_->SCashJornalSQL.Open();
  // 2 x 80.75 + 2 x 156.75 + 65 = 161.50 + 313.50 + 65 = 540; the cancelled line adds nothing.
  EXPECT_EQ(Rows(m_->SCashJornalSQL, {"DEPOTTEXT", "IDKEY", "CASHPLACE", "AMOUNTSALE", "AMOUNTSER", "AMOUNTBON",
                                      "IDINVOICE15", "AMOUNTDISCOUNT"}),
            std::vector<std::string>{"Ресторан \"Калина\"|1|kassa 1|540.00|0.00|20.00|0|25.00"});

  // Today's shift has no payments by card or bonus and no saved line.
  database_.Exec("insert into invoice15 (idkey, idcashjornal, iddate, amount) values (9001, 2, current_date, 100)");
  m_->SCashJornalSQL.Close();
  m_->SCashJornalSQL.ParamByName("IDDate").SetValue(Day(0));
  m_->SCashJornalSQL.Open();
  // With nothing to add up, the card and bonus sums are 0.00 but the discount is null. IDINVOICE15
  // is 1 although the new row's key is 9001, so it does not carry the key.
  EXPECT_EQ(Rows(m_->SCashJornalSQL, {"IDKEY", "AMOUNTSER", "AMOUNTBON", "IDINVOICE15", "AMOUNTDISCOUNT"}),
            std::vector<std::string>{"2|0.00|0.00|1|null"});
}

TEST_F(ShiftReports, TotalsOfAShift) {
  SaveLine(9101, 1014, 6, "35", "1");  // a colour without a name
  // The extra 35 raises Бар from 65 to 100 and forms the row with a null colour name. The waiter's
  // total and the average bill stay at 540, since the bill itself was not changed.
  EXPECT_EQ(Totals(-1),
            Sorted({"Андрій Мельник|Готівка|540.00|540", "Бар|Готівка|100.00|100", "Кухня|Готівка|475.00|475",
                    "Синій|Готівка|65.00|65", "Статистика|К-сть чеків|1.00|1", "Статистика|Середній чек|540.00|540",
                    "Червоний|Готівка|475.00|475", "null|Готівка|35.00|35"}));
}

TEST_F(ShiftReports, TotalsInEachLanguage) {
  Session(0);  // shown as Ukrainian
  std::vector<std::string> shown;
  // Cuts at the second "|" to keep the two names and drop the amounts: "Бар|Готівка|65.00|65"
  // becomes "Бар|Готівка".
  for (const std::string& row : Totals(-1)) shown.push_back(row.substr(0, row.find('|', row.find('|') + 1)));
  EXPECT_EQ(shown, Sorted({"Андрій Мельник|Готівка", "Бар|Готівка", "Кухня|Готівка", "Синій|Готівка",
                           "Статистика|К-сть чеків", "Статистика|Середній чек", "Червоний|Готівка"}));

  Session(2);
  const auto hungarian = Totals(-1);
  // In language 2 both statistics rows keep their Ukrainian heading and have no PAYTEXT, while
  // colours and payment names are translated.
  EXPECT_EQ(std::count_if(hungarian.begin(), hungarian.end(),
                          [](const std::string& r) { return r.rfind("Статистика|null|", 0) == 0; }),
            2);
  EXPECT_EQ(std::count(hungarian.begin(), hungarian.end(), "Piros|Készpénz|475.00|475"), 1);
  EXPECT_EQ(std::count(hungarian.begin(), hungarian.end(), "Kék|Készpénz|65.00|65"), 1);
}

// Not even the statistics rows appear for a shift without a saved bill.
TEST_F(ShiftReports, NoSavedBillNoTotals) { EXPECT_TRUE(Totals(0).empty()); }

TEST_F(ShiftReports, ItemsSoldInADateRange) {
  // Half a portion at 85 adds 42.50 to the 161.50 of the saved bill, hence 2.5 portions and 204.00
  // below.
  SaveLine(9102, 1004, 0, "85", "0.5");
  database_.Exec("update dealership03 set isgo = 3 where idkey = 9102");  // refused by the stock rules: still sold
  m_->SSoldItems.ParamByName("iddatestart").SetValue(Day(-1));
  m_->SSoldItems.ParamByName("iddateend").SetValue(Day(0));
  m_->SSoldItems.Open();
  EXPECT_EQ(Rows(m_->SSoldItems, {"GROUPTEXT", "TEXT", "QUANTITY", "SALEAMOUNT", "html_quantity", "html_saleamount"}),
            (std::vector<std::string>{"Бар|Пиво світле|1.000000|65.00|1|65",
                                      "Кухня|Борщ український з пампушками|2.500000|204.00|2.5|204",
                                      "Кухня|Котлета по-київськи|2.000000|313.50|2|313.5"}));
  m_->SSoldItems.Close();
  // Only the start moves; iddateend still holds today, so the range is today alone.
  m_->SSoldItems.ParamByName("iddatestart").SetValue(Day(0));
  m_->SSoldItems.Open();
  EXPECT_TRUE(m_->SSoldItems.IsEmpty()) << "open bills of today are not sold yet";
}

TEST_F(ShiftReports, CancelledLinesInADateRange) {
  // Price 10 for a pack of 3, two taken: 10 / 3 is 3.33 first, then times 2.
  database_.Exec(
      "insert into dealership03 (idkey, idinvoice03, idparent, idcommodity, idscheme, saleprice,"
      " quantityfactor, quantitybox, quantity, salepriceexpect, salepricedoc, isgo, xf_print, xf_reason)"
      " values (9103, 5101, 9103, 1004, 0, 10, 2, 3, 0.667, 10, 10, 2, 2, 'Помилка')");
  m_->SCanceledItems.ParamByName("iddatestart").SetValue(Day(-1));
  m_->SCanceledItems.ParamByName("iddateend").SetValue(Day(0));
  m_->SCanceledItems.Open();
  // Rounding after the multiplication would give 20 / 3 = 6.67, so 6.66 fixes the order of the
  // steps. The rows are not sorted here, so their order is checked too.
  EXPECT_EQ(Rows(m_->SCanceledItems, {"GROUPTEXT", "TEXT", "SALEAMOUNT", "html_saleamount", "XF_REASON"}),
            (std::vector<std::string>{"Бар|Капучино|52.25|52.25|Гість передумав",
                                      "Кухня|Борщ український з пампушками|6.66|6.66|Помилка"}));
}

}  // namespace
