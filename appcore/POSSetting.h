// The session's settings record: filled from the settings file and the
// device's cookies when the session starts, freed when it ends.
#pragma once

#include <string>

struct TPOSSetting {
  std::string CurrentUser;   // kept for the record layout; nothing uses it
  int CurrentLang = 0;       // 0 Russian (served in Ukrainian), 1 Ukrainian, 2 Hungarian, 3 English
  std::string CurrentPOS;    // this terminal's cash place
  std::string CurrentNetID;  // this terminal's name for kitchen-printer routing
  bool CurrentPOSorUser = false;
  int CurrrentDepot = 0;  // department of this terminal (spelled with three r)
  std::string CurrentTheme;
  bool ShowDialog = false;  // open the line dialog after adding a line
  bool UseCarousel = false;
  int ReportLang = 0;    // language of the report templates
  std::string Printer1;  // guest pre-bill printer; empty: no printing
  std::string Printer2;  // closed-bill receipt printer
  std::string IP1;       // card terminal 1 host; empty: no terminal
  int IPPort1 = 0;
  int Marchant1 = 0;
  std::string IP2;
  int IPPort2 = 0;
  int Marchant2 = 0;
};

using FPOSSetting = TPOSSetting*;
