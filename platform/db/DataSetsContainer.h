#pragma once
// Routes every event of its member data sets to one handler, together with
// the data set and the kind of event.
#include <functional>

namespace db {

class DataSet;

enum class DataSetEvent {
  BeforeOpen,
  AfterOpen,
  BeforeClose,
  AfterClose,
  BeforeInsert,
  AfterInsert,
  BeforeEdit,
  AfterEdit,
  BeforePost,
  AfterPost,
  BeforeCancel,
  AfterCancel,
  BeforeDelete,
  AfterDelete,
  BeforeScroll,
  AfterScroll,
  OnNewRecord,
  OnCalcFields,
  BeforeRefresh,
  AfterRefresh,
};

class DataSetsContainer {
 public:
  std::function<void(DataSet&, DataSetEvent)> OnDataSetEvent;
};

}  // namespace db
