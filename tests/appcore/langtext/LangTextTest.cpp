/*
 * Checks how a key and a language number become the text a user sees. The helper Text builds a
 * session and calls LangText, which answers a few special keys from the session, looks others up
 * in the language's section and falls back to the key itself. Two tests call FindLangText on small
 * sections of their own, which fixes the look-up rules apart from the shipped table. The tests
 * share no changing state and can run in any order.
 */
#include "appcore/LangText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace {

constexpr int kUkr = 1, kHun = 2, kEng = 3;

std::string Text(int lang, std::string_view key, std::string edition = "velmora") {
  return LangText({.lang = lang, .edition = std::move(edition), .clientInfo = "Browser Chrome IP:10.0.0.7"}, key);
}

std::string Upper(std::string_view s) {
  std::string out(s);
  // toupper is undefined for negative values other than EOF, and the bytes of non-ASCII letters
  // are negative where char is signed; hence the cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Keys are folded before they are counted, so a section that lists both save and SAVE counts them
// as one.
std::set<std::string> DistinctKeys(int lang) {
  std::set<std::string> keys;
  for (const LangEntry& e : LangSection(lang)) keys.insert(Upper(e.key));
  return keys;
}

struct Case {
  int lang;
  const char* key;
  const char* text;
};

// A sample across the table, with the blanks and spellings users see.
const Case kTexts[] = {
    {kUkr, "Search", "Пошук"},
    {kUkr, "SEARCH", "Пошук"},
    {kUkr, "search", "Пошук"},
    {0, "search", "Пошук"},
    {kUkr, "save", "Зберегти"},
    {kHun, "saleamount", "Összeg"},
    {kEng, "posname", "POS"},
    {kHun, "opensaleshiftistoolong",
     "Hiba! A műszak több mint 24 óráig tart. Le kell zárni a műszakot a főterminálon!"},
    {kUkr, "Pay1", "До сплати"},
    {kEng, "toomanysessions",
     "Too many sessions from this address. Close the tabs you do not need or try again later."},
    {kHun, "Pay1", "До сплати"},
    {kEng, "Pay1", "До сплати"},
    {kUkr, "CANCELITEM", "Скасувати рядок в чеку "},
    {kEng, "CANCELITEM", "Cancel row in the bill "},
    {kUkr, "people", "Кількість гостей "},
    {kHun, "people", "Vendégek száma "},
    {kEng, "people", "Guests count "},
    {kHun, "lmbresource.vel_res_kassalmbresource.vel_res_mw_sale", "Értékesítés "},
    {kHun, "billpaymentamount", "Fizetendő  végösszeg"},
    {kHun, "lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_EDITAFTERPRINTINVOICE",
     "Nyugta módosítása Előnyugrta nyomtatása után"},
    {kEng, "lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_PRINTBEFOREAGAIN",
     "Double printing the previous reciept to the client"},
    {kUkr, "posnameisempty", "Помилка! В налаштуваннях не вказано і`мя терміналу!"},
    {kUkr, "opensaleshiftnotfound", "Помилка! Відкрийте торгову зміну на основновному терміналі!"},
    {kEng, "opensaleshiftistoolong",
     "Error! The saleshift has been running for more than 24 hours. To continue work, it is necessary to close the "
     "current shift and open a new one. Use the Close Change command."},
    {kUkr, "linenoquantity", "Рядок не збережено: вкажіть кількість."},
    {kHun, "docnodate", "A bizonylat nincs mentve: adja meg a dátumot."},
    {kEng, "docnodepot", "The document is not saved: choose a depot."},
    {kEng, "accessdenide", "Access denided"},
    {kEng, "theme", "Theame"},
    {kEng, "Reason", "Reason "},
    {kEng, "CANCELINVOICE", "Cancel bill "},
    {kEng, "cardnotfound", "Card number is not valid or card has been locked"},
    {kEng, "Wait", "Wait please..."},
    {kHun, "wait", "Kérjük, várjon..."},
    {kUkr, "idno", "№"},
    {kHun, "list", "lista"},
    {kHun, "amounttopay", "Fizetniés egyéb"},
    {kHun, "Pay3", "Оплата"},
    {kUkr, "printedbills3", "printedbills3"},
    // Keys a section lacks come back unchanged, in the case they were asked.
    {kHun, "invoice04", "invoice04"},
    {kEng, "invoice04", "invoice04"},
    {kEng, "pricecheck", "pricecheck"},
    {kHun, "mlogin", "mlogin"},
    {kUkr, "Reason", "Reason"},
    {kEng, "costamount", "costamount"},
    {kUkr, "no such key", "no such key"},
    {kUkr, "", ""},
    // No section for these indexes: every table key stays as asked.
    {4, "search", "search"},
    {-1, "Pay1", "Pay1"},
    {4, "", ""},
};

TEST(LangText, AnswersTheTableTextOrTheKey) {
  for (const Case& c : kTexts) EXPECT_EQ(Text(c.lang, c.key), c.text) << "lang " << c.lang << " key '" << c.key << "'";
}

TEST(LangText, SectionsHoldTheirDistinctKeys) {
  // These counts follow the table, so adding or removing a key means updating them. The three add
  // up to 368, but merge takes over only keys not yet in the set, which leaves 153.
  EXPECT_EQ(DistinctKeys(kUkr).size(), 121u);
  EXPECT_EQ(DistinctKeys(kHun).size(), 113u);
  EXPECT_EQ(DistinctKeys(kEng).size(), 134u);
  std::set<std::string> all = DistinctKeys(kUkr);
  all.merge(DistinctKeys(kHun));
  all.merge(DistinctKeys(kEng));
  EXPECT_EQ(all.size(), 153u);
}

TEST(LangText, RussianChoiceUsesTheUkrainianSection) {
  auto ru = LangSection(0), uk = LangSection(kUkr);
  // Equal data pointers show that choice 0 uses the very same entries, not a copy with equal
  // texts.
  EXPECT_EQ(ru.data(), uk.data());
  EXPECT_EQ(ru.size(), uk.size());
}

TEST(LangText, FirstEntryOfARepeatedKeyWins) {
  const LangEntry section[] = {{"save", "first"}, {"other", "x"}, {"SAVE", "second"}};
  // "Save" folds to the same key as both "save" and "SAVE", and the earlier entry answers. A miss
  // is nullopt here; turning it into the key is left to LangText.
  EXPECT_EQ(FindLangText(section, "Save"), "first");
  EXPECT_EQ(FindLangText(section, "missing"), std::nullopt);
}

// Folding covers ASCII letters only, so a Cyrillic key must be asked in the case it is stored in.
TEST(LangText, NonAsciiLettersAreNotFolded) {
  const LangEntry section[] = {{"ключ", "text"}};
  EXPECT_EQ(FindLangText(section, "ключ"), "text");
  EXPECT_EQ(FindLangText(section, "КЛЮЧ"), std::nullopt);
}

TEST(LangText, EditionIsAnsweredAsStoredInEveryLanguage) {
  // 4 and -1 have no section, yet the edition is answered, so it cannot come from the table. An
  // empty edition comes back empty rather than as the key.
  for (int lang : {0, 1, 2, 3, 4, -1}) {
    EXPECT_EQ(Text(lang, "apptype", "Velmora"), "Velmora");
    EXPECT_EQ(Text(lang, "APPTYPE", "lumbo"), "lumbo");
    EXPECT_EQ(Text(lang, "apptype", ""), "");
  }
}

TEST(LangText, VersionLineFollowsTheEdition) {
  const std::string restaurant = "<font size=\"-2\" >Velmora KX skarbo version 2.16</font>";
  const std::string stock = "<font size=\"-2\" >Lumbo ТСД version 2.16</font>";
  const struct {
    const char* edition;
    // Refers to one of the two strings above, which outlive the array. The edition is compared
    // whole but in any case: "VELMORA" gets the restaurant line, while "velmora " with its
    // trailing blank gets the stock line.
    const std::string& line;
  } cases[] = {{"velmora", restaurant}, {"Velmora", restaurant}, {"VELMORA", restaurant}, {"lumbo", stock}, {"", stock},
               {"velmora ", stock},     {"other", stock}};
  for (const auto& c : cases)
    for (int lang : {1, 2, 3, 7})
      EXPECT_EQ(Text(lang, "velmorabiz", c.edition), c.line) << "edition '" << c.edition << "'";
}

TEST(LangText, DeviceInfoWrapsTheClientLine) {
  for (int lang : {1, 3, -1})
    EXPECT_EQ(Text(lang, "GetDeviceInfo"), "<font size=\"-1\">Browser Chrome IP:10.0.0.7</font>");
}

TEST(LangText, ClientLineIsEscapedInsideTheTag) {
  LangSession session{.lang = 1, .edition = "velmora", .clientInfo = "Browser <b>\"x\"&'y' IP:1.2.3.4"};
  // The ampersand has to be replaced before the other signs or together with them; done last, it
  // would also change the ampersands their replacements bring in.
  EXPECT_EQ(LangText(session, "GetDeviceInfo"),
            "<font size=\"-1\">Browser &lt;b&gt;&quot;x&quot;&amp;&#39;y&#39; IP:1.2.3.4</font>");
}

}  // namespace
