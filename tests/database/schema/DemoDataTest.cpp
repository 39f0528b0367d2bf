// The demo data holds what the demonstration needs: users of each kind with
// their rights. (What the data module's statements read from it is checked by
// the data module's own tests.)
#include "DemoDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

const std::string kWaiterRights = "lmbresource.vel_res_kassalmbresource.vel_res_mw_sale\r";
const std::string kPrefix = "lmbresource.lmb_ff_users_r_chapter1lmbresource.lmb_ff_users_r_";

TEST(DemoData, DemoUsersHoldTheirRights) {
  DemoDatabase db;
  auto users = db.Select("select IDPASSWORD, USERTYPE, PRIVILAGELIST from USERPRIVILAGE order by IDKEY");
  ASSERT_EQ(users.size(), 5u);
  EXPECT_EQ(users[0]["USERTYPE"], "1");  // the manager holds every right
  const std::string waiter = *users[1]["PRIVILAGELIST"];
  EXPECT_THAT(waiter, HasSubstr(kWaiterRights));
  EXPECT_THAT(waiter, HasSubstr("lmbresource.lmb_cash_List\r"));
  EXPECT_THAT(waiter, HasSubstr(kPrefix + "edititem\r"));
  EXPECT_THAT(waiter, testing::Not(HasSubstr(kPrefix + "NOTOWNERTABLE")));
  const std::string clerk = *users[2]["PRIVILAGELIST"];
  for (const char* key : {"lmbresource.lmb_invoiceinv\r", "lmbresource.lmb_invoice01\r", "lmbresource.lmb_invoice05\r",
                          "lmbresource.lmb_invoice04\r"})
    EXPECT_THAT(clerk, HasSubstr(key));
  EXPECT_THAT(clerk, testing::Not(HasSubstr(kWaiterRights)));
}

}  // namespace
