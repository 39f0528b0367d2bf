// State codes of restaurant bills and their lines, and the payment types
// with the names the bill statements show in each session language.
#pragma once

#include <string_view>

namespace bill {

// INVOICE03.IDSAVE
inline constexpr int SaveOpen = 0;       // open bill; the only state Doctitle selects
inline constexpr int SaveSaved = -1;     // saved by SaveInvoice
inline constexpr int SaveCancelled = 2;  // cancelled by SaveInvoice

// DEALERSHIP03.ISGO
inline constexpr int LineNew = 0;  // not yet saved
inline constexpr int LineSaved = -1;
inline constexpr int LineCancelled = 2;    // never shown in DocInside
inline constexpr int LineSaveRefused = 3;  // the stock rules refused the line's save

// DEALERSHIP03.XF_PRINT
inline constexpr int LineNotSent = 0;
inline constexpr int LineSentToKitchen = 1;
inline constexpr int LineCancelTicketPrinted = 2;

// INVOICE03.XF_PRINT1 and IDCLASS
inline constexpr int PreBillPrinted = 1;
inline constexpr int RestaurantBillClass = 1;

// INVOICE03.IDPARAM
enum PaymentType {
  Cash = 0,
  CreditCard = 1,
  NoPayment = 2,
  PartialCash = 3,
  Staff = 4,
  ClubCard = 5,
  Web = 6,
  Hotel = 7
};
inline constexpr int PaymentTypeCount = 8;
inline constexpr int LanguageCount = 4;  // 0 Russian, 1 Ukrainian, 2 Hungarian, 3 English

// Names by payment type, then by language.
inline constexpr std::string_view PaymentTypeNames[PaymentTypeCount][LanguageCount] = {
    {"Наличные", "Готівка", "Készpénz", "Cash"},
    {"Кредитная карта", "Кредитна картка", "Bankkártya", "Credit Card"},
    {"Без оплаты", "Без оплати", "Fizetés nélkül", "No payment"},
    {"Частичная оплата наличные", "Часткова оплата готівкою", "Részletfizetés", "no payment"},
    {"Персонал", "Персонал", "Személyzet", "Staff"},
    {"K-Клуб", "K-Клуб", "K-Club", "K-Club"},
    {"Интернет", "Інтернет", "Web", "Web"},
    {"Отель", "Готель", "Hotel", "Hotel"},
};

// The seat word of the bill's table name, by language.
inline constexpr std::string_view SeatWords[LanguageCount] = {"Место", "Місце", "Szék", "Chair"};

}  // namespace bill
