/*
 * Passes a data set's events on to the links registered here: each Notify method hands its own
 * callback to one shared loop. Switching data sets leaves the old one, joins the new one and then
 * tells the links. Links are held as plain pointers that this class does not own, so a link has to
 * be removed before it is destroyed.
 */
#include "platform/db/DataSource.h"

#include <algorithm>

#include "platform/db/DataSet.h"

namespace db {

DataSource::DataSource(DataSet* dataSet) { SetDataSet(dataSet); }

DataSource::~DataSource() {
  if (dataSet_) dataSet_->RemoveDataSource(this);
  // A link may call RemoveLink during this call; the copy keeps the loop's iterators valid.
  for (DataLink* l : std::vector<DataLink*>(links_)) l->DataSourceGone(*this);
}

void DataSource::SetDataSet(DataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->RemoveDataSource(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->AddDataSource(this);
  // The links hear last, when GetDataSet already gives the new data set.
  for (DataLink* l : std::vector<DataLink*>(links_)) l->DataSetReplaced(*this);
}

void DataSource::AddLink(DataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::RemoveLink(DataLink* link) { std::erase(links_, link); }

template <typename F>
void DataSource::ForEachLink(F f) {
  // The callbacks dereference dataSet_, so without one nothing is sent.
  if (!dataSet_) return;
  // A link may remove itself (or others) while it is told: walk a copy and
  // skip the ones that left.
  const std::vector<DataLink*> copy(links_);
  for (DataLink* l : copy)
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) f(*l);
}

void DataSource::NotifyDataChanged() {
  ForEachLink([this](DataLink& l) { l.DataChanged(*dataSet_); });
}

void DataSource::NotifyRecordChanged(Field* field) {
  ForEachLink([&](DataLink& l) { l.RecordChanged(*dataSet_, field); });
}

void DataSource::NotifyStateChanged() {
  ForEachLink([this](DataLink& l) { l.StateChanged(*dataSet_); });
}

void DataSource::NotifyScrolled() {
  ForEachLink([this](DataLink& l) { l.Scrolled(*dataSet_); });
}

void DataSource::DataSetGone() {
  dataSet_ = nullptr;
  for (DataLink* l : std::vector<DataLink*>(links_)) l->DataSetReplaced(*this);
}

}  // namespace db
