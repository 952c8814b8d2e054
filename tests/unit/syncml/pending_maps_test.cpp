// The journal of Maps the server has not answered yet. A reply of thousands
// of Adds leaves thousands of entries; they are read back a piece of the file
// at a time, so entries straddle the pieces here.
#include <filesystem>
#include <string>

#include "agent_fixture.h"
#include "session/pending_maps.h"

namespace {

class PendingMaps : public AgentFixture {
 protected:
  void Note(int32_t from, int32_t count) {
    for (int32_t i = from; i < from + count; ++i)
      NotePendingMap(session, (longTarget + std::to_string(i)).c_str(), "GUID:1", i, 1000 + i);
  }
  int32_t InFlight() {
    NoteMapsInFlight(session);
    return session->mapsInFlight;
  }

  const std::string longTarget = "DBNAME:" + std::string(300, 'n');
};

TEST_F(PendingMaps, DeliveredEntriesGoAndLaterOnesStay) {
  Note(0, 700);
  EXPECT_EQ(InFlight(), 700);
  Note(700, 500);  // added while the reply to that message arrived
  ForgetDeliveredMaps(session);
  EXPECT_EQ(session->mapsInFlight, 0);
  EXPECT_EQ(InFlight(), 500);
  const std::string journal = ReadLocal(kPendingMapsFile);
  EXPECT_EQ(journal.rfind("700 1700 ", 0), 0u) << journal.substr(0, 40);
  EXPECT_NE(journal.find("1199 2199 "), std::string::npos);

  // A damaged tail (a write cut short) counts for nothing and goes.
  ASSERT_TRUE(LocalAppend(kPendingMapsFile, "1200 2200 30", 12));
  EXPECT_EQ(InFlight(), 500);
  ForgetDeliveredMaps(session);
  EXPECT_FALSE(std::filesystem::exists(host.folder() + kPendingMapsFile));
  EXPECT_EQ(InFlight(), 0);
}

}  // namespace
