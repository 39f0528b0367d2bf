// The stock document list (being built).
#pragma once

#include "appcore/PendingScreen.h"

class TmdlDocList : public TPendingScreen {
 public:
  TmdlDocList() : TPendingScreen("mdlDocList") {}
  int DocType() const { return docType_; }
  void SetDocType(int docType) { docType_ = docType; }

 private:
  int docType_ = 0;
};

TmdlDocList* mdlDocList();
