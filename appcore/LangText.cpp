// The translation table and its look-up. Every session shares the table; it is
// constant, so no lock is needed.

#include "appcore/LangText.h"
#include "platform/rtl/Text.h"

#include <algorithm>

#ifndef VELMORA_RELEASE
// A value defined earlier, for instance on the compiler's command line, wins over this default. It
// has to be a string literal, quotes included, because VersionLine joins it to the literals beside
// it; a bare number would not compile there.
#define VELMORA_RELEASE "2.16"
#endif

namespace {

// Each section lists its entries in the order they are searched; a key that
// a section lacks comes back as it is asked. Texts stay exactly as the users
// know them, blanks and spelling included.
constexpr LangEntry kUkrainian[] = {
    {"lmbresource.vel_res_kassalmbresource.vel_res_mw_sale", "Продаж"},
    {"lmbresource.lmb_cash_list", "Клубні картки"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_NOTOWNERTABLE", "Редагування не своїх замовлень"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_edititem", "Редагування"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_editprinted", "Редагування після друку службового замовлення"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_EDITAFTERPRINTINVOICE", "Редагування після друку попереднього чеку"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelitem", "Скасовувати позицію"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelprinted", "Скасовувати позицію після друку службового замовлення"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_beforebill", "Друк попереднього замовлення"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_PRINTBEFOREAGAIN", "Повторний друк попереднього замовлення"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_SAVEINVOICENOTPRINTED", "Друк попереднього замовлення без друку службового замовлення"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelinvoice", "Скачувати чек"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelinvoiceprinted", "Скачувати чек після друку"},
    {"FONTVIEW", "Масштаб"},
    {"SEARCH", "Пошук"},
    {"CANCELITEM", "Скасувати рядок в чеку "},
    {"CANCELINVOICE", "Скасувати чек "},
    {"DISCOUNT", "Знижка "},
    {"PAY", "Оплата "},
    {"PRINTBEFORE", "Друк попереднього чеку"},
    {"mlogin", "Логін"},
    {"accessdenide", "Дана функція не доступна"},
    {"people", "Кількість гостей "},
    {"wait", "Зачекайте будь ласка..."},
    {"LoginForm", "Реєстрація"},
    {"login", "Реєстрація"},
    {"setting", "Налаштування"},
    {"password", "Пароль"},
    {"enter", "Вхід"},
    {"cancel", "Закрити"},
    {"SALEAMOUNT", "Сума"},
    {"NOTACTIVETED", "Доступ заблоковано"},
    {"NOTWORKTIME", "Не ваш робочий день"},
    {"PASSWORDISINCORRECT", "Пароль не вірний"},
    {"theme", "Тема"},
    {"language", "Мова"},
    {"save", "Зберегти"},
    {"map", "Карта"},
    {"list", "Список"},
    {"tables", "Столи"},
    {"hall", "Зал"},
    {"openbills", "Відкриті рахунки"},
    {"table", "Стіл"},
    {"chiar", "Місце"},
    {"waitername", "Співробітник"},
    {"btnclose", "Закрити"},
    {"TEXT", "Найменування"},
    {"saleprice", "Ціна"},
    {"costamount", "Сума закупки"},
    {"costprice", "Ціна закупки"},
    {"salepricedoc", "Ціна продажу"},
    {"clubcard", "Клубна картка"},
    {"idcolor", "Тип постачання"},
    {"barcode", "Штрих-код"},
    {"iddate", "Дата"},
    {"iddepot", "Підрозділ"},
    {"iddepotin", "Куди"},
    {"iddepotout", "Звідки"},
    {"idsupplier", "Постачальник"},
    {"idno", "№"},
    {"pricecheck", "Перевірка ціни"},
    {"invoice05", "Переміщення"},
    {"invoice04", "Списання"},
    {"inventory", "Інвентаризація"},
    {"invoice01", "Прихід"},
    {"inventories", "Список документів"},
    {"invoice01s", "Список документів"},
    {"description", "Примітка"},
    {"new", "Новий"},
    {"edit", "Редагування"},
    {"deleterow", "Вилучити"},
    {"editrow", "Редагування"},
    {"copyrow", "Повторити"},
    {"billamount", "Сума рахунку"},
    {"Item", "Найменування"},
    {"quantity", "Кількість"},
    {"qt", "К-сть"},
    {"qtinv", "К-сть Рах."},
    {"notsave", "Скасувати"},
    {"billpayment", "Оплата чеку"},
    {"billpaymentamount", "Сума оплати"},
    {"billpaymentreturn", "Решта"},
    {"printingnotreachable", "Друк неможливий: система друку не відповідає"},
    {"printernotfound", "Друк неможливий: принтер не знайдено"},
    {"printingfailed", "Помилка друку"},
    {"valueoutofrange", "Значення поза допустимими межами"},
    {"lockconflict", "Дані зараз змінює інший користувач. Спробуйте ще раз"},
    {"operationfailed", "Операцію не виконано. Подробиці записано в журнал"},
    {"billprintservice", "Друк службового чеку"},
    {"CancelBillAsk?", "Скасувати чек? Ви впевнені?"},
    {"Cash", "Готівка"},
    {"Creditcard", "Кредитна картка"},
    {"cardholder", "Власник"},
    {"amounttopay", "До сплати"},
    {"billsaleamount", "Сума рахунку"},
    {"carddiscount", "Знижка %"},
    {"divbill", "Розділити рахунок"},
    {"billCancel", "Скасувати чек"},
    {"Pay1", "До сплати"},
    {"Pay2", "Сума сплати"},
    {"Pay3", "Оплата"},
    {"posnameisempty", "Помилка! В налаштуваннях не вказано і`мя терміналу!"},
    {"opensaleshiftnotfound", "Помилка! Відкрийте торгову зміну на основновному терміналі!"},
    {"opensaleshiftistoolong", "Помилка! Зміна триває більше 24 годин. Необхідно закрити зміну на основному терміналі!"},
    {"docnodepotin", "Документ не збережено: вкажіть, куди переміщується товар."},
    {"docnosupplier", "Документ не збережено: вкажіть постачальника."},
    {"connectionlost", "Немає зв'язку з базою даних. Спробуйте ще раз за хвилину."},
    {"connectionrestored", "Зв'язок з базою даних було втрачено і відновлено. Перевірте останню дію."},
};

// The section for language 2. It lacks some keys that the Ukrainian one has, such as mlogin,
// iddepotin and invoice05, and the look-up never tries a second language: mlogin is shown here as
// "mlogin". The long keys are two names written together without a separator, and they match only
// when asked in full. Before adding a key, compare it with the others without regard to case:
// "Pay" would be the same key as "PAY", and only the first of the two would ever be found.
constexpr LangEntry kHungarian[] = {
    {"lmbresource.vel_res_kassalmbresource.vel_res_mw_sale", "Értékesítés "},
    {"lmbresource.lmb_cash_list", "Kedvezményes klubkártyák"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_NOTOWNERTABLE", "Más felhasználó nyugtáinak módosítása"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_edititem", "Pozició módosítása"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_editprinted", "Pozició szerekesztése nyomtatás után"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_EDITAFTERPRINTINVOICE", "Nyugta módosítása Előnyugrta nyomtatása után"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelitem", "Pozició visszavonása"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelprinted", "Pozició visszavonása nyomtatás után"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_beforebill", "Előnyugta nyomtatása a vendég számára"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_PRINTBEFOREAGAIN", "Az előnyugta újranyomtatása"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_SAVEINVOICENOTPRINTED", "Nyugta lezárása. Nyomtatás kihagyása"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelinvoice", "Törlése"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelinvoiceprinted", "Nyugta visszavonása nyomtatás után"},
    {"FONTVIEW", "Zoomolás"},
    {"SEARCH", "Keresés"},
    {"CANCELITEM", "Pozició visszavonása"},
    {"CANCELINVOICE", "Törlése"},
    {"DISCOUNT", "Törzsvásárlói engedmény"},
    {"PAY", "Nyugta kifizetése"},
    {"PRINTBEFORE", "Előnyugta nyomtatása"},
    {"accessdenide", "Ez a függvény nem érhető el"},
    {"people", "Vendégek száma "},
    {"wait", "Kérjük, várjon..."},
    {"LoginForm", "Regisztráció"},
    {"login", "Regisztráció"},
    {"setting", "Beállítások"},
    {"password", "Jelszó"},
    {"enter", "Login"},
    {"cancel", "Mégse"},
    {"SALEAMOUNT", "Összeg"},
    {"NOTACTIVETED", "A hozzáférés le van tiltva"},
    {"NOTWORKTIME", "Nem a te munkanapod"},
    {"PASSWORDISINCORRECT", "A jelszó helytelen"},
    {"theme", "Téma"},
    {"language", "Nyelv"},
    {"save", "Mentés"},
    {"map", "Térkép"},
    {"list", "lista"},
    {"tables", "Asztalok"},
    {"hall", "Terem"},
    {"openbills", "Nyitott számlák"},
    {"table", "Asztalok"},
    {"chiar", "Hely"},
    {"waitername", "Alkalmazott"},
    {"btnclose", "Bezárás"},
    {"TEXT", "Név"},
    {"saleprice", "Eladási ár"},
    {"costamount", "Beszerzés összesen"},
    {"costprice", "Szállítási ár"},
    {"salepricedoc", "Eladási ár"},
    {"clubcard", "Klubkártya"},
    {"idcolor", "Szállítási mód"},
    {"barcode", "Vonalkód"},
    {"iddate", "Dátum"},
    {"iddepot", "Alegység"},
    {"idsupplier", "Beszállító"},
    {"idno", "№"},
    {"inventory", "Leltárív"},
    {"invoice01", "Raktári bevételi bizonylat"},
    {"inventories", "Bizonylatok"},
    {"invoice01s", "Bizonylatok"},
    {"description", "Megjegyzés"},
    {"deleterow", "Törlés"},
    {"editrow", "Szerkesztés"},
    {"copyrow", "Másolat"},
    {"billamount", "Számla összege"},
    {"Item", "Név"},
    {"quantity", "Mennyiség"},
    {"qt", "Mennyiség"},
    {"qtinv", "Menny."},
    {"notsave", "Mégse"},
    {"billpayment", "Fizetés ellenőrzése"},
    {"billpaymentamount", "Fizetendő  végösszeg"},
    {"billpaymentreturn", "Visszajáró"},
    {"printingnotreachable", "A nyomtatás nem lehetséges: a nyomtatórendszer nem válaszol"},
    {"printernotfound", "A nyomtatás nem lehetséges: a nyomtató nem található"},
    {"printingfailed", "Nyomtatási hiba"},
    {"valueoutofrange", "Az érték a megengedett tartományon kívül esik"},
    {"lockconflict", "Az adatokat most egy másik felhasználó módosítja. Próbálja újra"},
    {"operationfailed", "A művelet nem sikerült. A részletek a naplóban"},
    {"billprintservice", "Szolgáltatás nyugta nyomtatása"},
    {"CancelBillAsk?", "Megszakítja az ellenőrzést? Biztos vagy ebben?"},
    {"Cash", "Készpénz"},
    {"Creditcard", "Hitelkártya"},
    {"cardholder", "Tulajdonos"},
    {"amounttopay", "Fizetniés egyéb"},
    {"billsaleamount", "Számla összege"},
    {"carddiscount", "Kedvezmény %"},
    {"divbill", "Számla felosztása"},
    {"billCancel", "Törlése"},
    {"Pay1", "До сплати"},
    {"Pay2", "Сума сплати"},
    {"Pay3", "Оплата"},
    {"posnameisempty", "Hiba! A terminálnév nincs megadva a beállításokban!"},
    {"opensaleshiftnotfound", "Hiba! Nyiss kereskedési műszakot a főterminálon!"},
    {"opensaleshiftistoolong", "Hiba! A műszak több mint 24 óráig tart. Le kell zárni a műszakot a főterminálon!"},
    {"docnodepotin", "A bizonylat nincs mentve: adja meg a fogadó raktárt."},
    {"docnosupplier", "A bizonylat nincs mentve: adja meg a beszállítót."},
    {"connectionlost", "Nincs kapcsolat az adatbázissal. Próbálja újra egy perc múlva."},
    {"connectionrestored", "Az adatbázis-kapcsolat megszakadt, és helyreállt. Ellenőrizze az utolsó műveletet."},
};

// The section for language 3. From "Reason" on it holds keys that the other two sections lack:
// "menu" gives "Menu" here but comes back as "menu" in languages 0 to 2. In turn it has no
// CANCELITEM, barcode or invoice01. A new key therefore needs an entry in each section where a
// text is wanted. DISCOUNT and billdiscount differ in their text only by the blank at the end,
// which nothing in the look-up trims, so merging them would change what is shown.
constexpr LangEntry kEnglish[] = {
    {"lmbresource.vel_res_kassalmbresource.vel_res_mw_sale", "Sale"},
    {"lmbresource.lmb_cash_list", "Discount card"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_NOTOWNERTABLE", "Modify not ownered bills"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_edititem", "Modify"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_editprinted", "Modify after service printing"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_EDITAFTERPRINTINVOICE", "Change the receipt after printing the previous receipt to the customer"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelitem", "Cancel row"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelprinted", "Cancel row after service printing"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_beforebill", "Print the previous reciept to the client"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_PRINTBEFOREAGAIN", "Double printing the previous reciept to the client"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_SAVEINVOICENOTPRINTED", "Close bill without printing service order"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelinvoice", "Cancel bill"},
    {"lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_cancelinvoiceprinted", "Cancel bill after printing"},
    {"FONTVIEW", "Zoom"},
    {"SEARCH", "Search"},
    {"CANCELINVOICE", "Cancel bill "},
    {"DISCOUNT", "Discount "},
    {"PAY", "Payment "},
    {"PRINTBEFORE", "Print bill"},
    {"mlogin", "Name"},
    {"accessdenide", "Access denided"},
    {"people", "Guests count "},
    {"wait", "Wait please..."},
    {"LoginForm", "Login"},
    {"login", "Login"},
    {"setting", "Setting"},
    {"password", "Password"},
    {"enter", "Login"},
    {"cancel", "Exit"},
    {"SALEAMOUNT", "Amount"},
    {"NOTACTIVETED", "Access denided"},
    {"NOTWORKTIME", "You are not working today"},
    {"PASSWORDISINCORRECT", "Password is incorrect"},
    {"theme", "Theame"},
    {"language", "Language"},
    {"save", "Save"},
    {"map", "Map"},
    {"list", "List"},
    {"tables", "Tables"},
    {"hall", "Hall"},
    {"openbills", "Active bills"},
    {"table", "Table"},
    {"chiar", "Place"},
    {"waitername", "Staff"},
    {"btnclose", "Close"},
    {"TEXT", "Item"},
    {"saleprice", "Price"},
    {"costprice", "Delivery Price"},
    {"salepricedoc", "Sale Price"},
    {"clubcard", "Discount card"},
    {"deleterow", "Delete"},
    {"editrow", "Modify"},
    {"copyrow", "Copy row"},
    {"billamount", "Total"},
    {"Item", "Item"},
    {"quantity", "Quantity"},
    {"qt", "Qt"},
    {"qtinv", "Bills count"},
    {"notsave", "Cancel"},
    {"billpayment", "Payment"},
    {"billpaymentamount", "Payment amount"},
    {"billpaymentreturn", "Remaining"},
    {"printingnotreachable", "Printing is not possible: the printing system does not answer"},
    {"printernotfound", "Printing is not possible: the printer was not found"},
    {"printingfailed", "Printing failed"},
    {"valueoutofrange", "The value is out of range"},
    {"lockconflict", "Another user is changing this data. Please try again"},
    {"operationfailed", "The operation failed. The details are in the log"},
    {"billprintservice", "Print service bill"},
    {"CancelBillAsk?", "Cancel bill? Are you sure?"},
    {"Cash", "Cash"},
    {"Creditcard", "Credit card"},
    {"cardholder", "Customer"},
    {"amounttopay", "To be paid"},
    {"billsaleamount", "Total"},
    {"carddiscount", "Discount %"},
    {"divbill", "Devide bill"},
    {"billCancel", "Cancel bill"},
    {"Pay1", "До сплати"},
    {"Pay2", "Сума сплати"},
    {"Pay3", "Оплата"},
    {"posnameisempty", "Error! POS name is empty!"},
    {"opensaleshiftnotfound", "Error! Active saleshift is not found!"},
    {"opensaleshiftistoolong", "Error! The saleshift has been running for more than 24 hours. To continue work, it is necessary to close the current shift and open a new one. Use the Close Change command."},
    {"docnodepotin", "The document is not saved: choose the depot the goods go to."},
    {"docnosupplier", "The document is not saved: choose the supplier."},
    {"connectionlost", "No connection to the database. Please try again in a minute."},
    {"connectionrestored", "The connection to the database was lost and has been restored. Please check your last action."},
    {"Reason", "Reason "},
    {"AFTERBILL", "Close bill"},
    {"DEVINVOICE", "Devide bill"},
    {"INFO", "Summary"},
    {"IDDATEOPEN", "Date"},
    {"POSNAME", "POS"},
    {"mainform", "Service"},
    {"bill1", "Bill"},
    {"bill2", "New bill"},
    {"menu", "Menu"},
    {"menuname", "Menu groups"},
    {"btnbill", "Bill"},
    {"btngrp", "Menu groups"},
    {"TEXTmenu", "Description"},
    {"newrow", "New row"},
    {"bill", "Bill"},
    {"billno", "No:"},
    {"billrow", "Current item"},
    {"comment", "Comment"},
    {"BillFunc", "Bill functions"},
    {"billdiscount", "Discount"},
    {"billPrintX", "Print customer bill"},
    {"billPrintZ", "Close bill"},
    {"billhidemenu", "Hide menu"},
    {"CancelBillRowAsk?", "Delete row? Are you sure?"},
    {"cardnotfound", "Card number is not valid or card has been locked"},
    {"editbill", "Comment"},
    {"printedbills", "Readiness"},
    {"printedbills1", "New"},
    {"printedbills2", "Inprogress"},
    {"printedbills3", "Ready"},
    {"cardnumber", "Card number"},
};
// Only ASCII letters fold: the keys are plain ASCII and texts are never compared.
char FoldAscii(char c)
{
    // Moves a small letter to its capital by distance: 'q' is 113, and 113 - 97 + 65 = 81, which
    // is 'Q'. Digits, dots, underscores and the bytes of non-ASCII letters pass unchanged, whether
    // char is signed or not. The sum is an int, hence the cast back. The process locale plays no
    // part, so a key matches alike on every machine.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameKey(std::string_view a, std::string_view b)
{
    // Both views know their length, so keys of different length are unequal before any character
    // is compared: "Pay" never matches "Pay1", and the question mark of "CancelBillAsk?" is a
    // required part of that key. At equal length each pair is folded on both sides, so "save",
    // "Save" and "SAVE" are one key. Two empty views are equal.
    return std::ranges::equal(a, b, [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// The keys answered from the session rather than from the table, in every language.
std::optional<std::string> SpecialText(const LangSession& session, std::string_view key)
{
    // The bare edition as the session holds it, with no markup around it, unlike the two answers
    // below. The test ignores case, as in the table.
    if (SameKey(key, "apptype"))
        return session.edition;
    // VersionLine is defined further down, outside this unnamed namespace, so this call relies on
    // its declaration in the header.
    if (SameKey(key, "velmorabiz"))
        return VersionLine(session.edition);
    // Only the session's own text goes through the escape; the font tags are added around the
    // result and stay markup. The answer is therefore ready for a page, and a caller that escapes
    // it once more would show the tags as text.
    if (SameKey(key, "GetDeviceInfo"))
        return "<font size=\"-1\">" + rtl::HtmlEscape(session.clientInfo) + "</font>";  // the line comes from the browser
    // No value means "not a special key", which is different from a special key whose answer is
    // empty: an empty edition still counts as found and ends the search in LangText.
    return std::nullopt;
}

}  // namespace

// Picks the table for a session's language number. The span only points at a constant array that
// lives as long as the program, so nothing is copied and the caller may keep it. Its length comes
// from the array type, so a new entry needs no count changed elsewhere.
std::span<const LangEntry> LangSection(int lang)
{
    switch (lang) {
    // Falls through on purpose: languages 0 and 1 share the Ukrainian section. To give 0 its own
    // texts, add an array and return it here; the look-up itself needs no change.
    case 0:  // the Russian choice of the login screen has no texts of its own
    case 1: return kUkrainian;
    case 2: return kHungarian;
    case 3: return kEnglish;
    // A number outside 0 to 3, negative ones included, gets an empty span rather than an error.
    // The search then finds nothing and LangText hands back the key, so language 7 shows "save"
    // for "save". The special keys are still answered, since they do not depend on the language.
    default: return {};
    }
}

// Searches the one section it is given and reports a miss instead of replacing it with the key. It
// knows nothing of the special keys; those are handled in LangText alone.
std::optional<std::string_view> FindLangText(std::span<const LangEntry> section, std::string_view key)
{
    // A plain search from the top: the first match ends it, and a missing key costs a comparison
    // with each entry. The sections are not sorted, so a binary search would miss entries unless
    // they were put in order first, with the same case folding as SameKey.
    auto it = std::ranges::find_if(section, [key](const LangEntry& e) { return SameKey(e.key, key); });
    // A miss has to stay apart from an entry whose text is empty. Such an entry would be returned
    // as a found, empty text and shown as nothing, while a miss makes LangText show the key.
    if (it == section.end())
        return std::nullopt;
    // The view points at the entry's own characters and copies nothing, so it is valid only as
    // long as the section's texts are. For the constant tables above that is the whole run of the
    // program.
    return it->text;
}

// Builds the version line as markup, ready for a page. It depends only on the edition and the
// release macro, so the text is the same in every language.
std::string VersionLine(std::string_view edition)
{
    // One edition is recognised, in any mix of capitals and small letters. Every other value, the
    // empty one included, gets the second name, so a further edition needs its own test here or it
    // will appear under that name.
    const char* product = SameKey(edition, "velmora") ? "Velmora KX skarbo" : "Lumbo ТСД";
    // The compiler joins the last three literals into one before any + is applied; with the
    // default release that piece is " version 2.16" and the closing tag. The first literal is made
    // a std::string because two plain character pointers cannot be added.
    return std::string("<font size=\"-2\" >") + product + " version " VELMORA_RELEASE "</font>";
}

// The entry point for a session's texts, tried in a fixed order: special key, language section,
// the key itself. There is no failure result, so a missing translation shows up on the screen as
// its key. A caller that must know whether a text exists has to ask FindLangText.
std::string LangText(const LangSession& session, std::string_view key)
{
    // The special keys come first, so a table entry named "apptype" would never be reached from
    // here, in any language.
    if (auto special = SpecialText(session, key))
        return *special;
    // The found view is copied into a string of its own, so the caller may change or extend the
    // result without touching the shared table.
    if (auto text = FindLangText(LangSection(session.lang), key))
        return std::string(*text);
    // The key goes back in the spelling it was asked in, not folded: an unknown "MyKey" stays
    // "MyKey". An empty key matches no entry and gives an empty string.
    return std::string(key);
}
