/*
 * Puts dir_ into the marker, so the base SetUp must run first.
 */
#include "MarkedRunTest.h"

#include "PanelFixture.h"

void MarkedRunTest::SetUp() {
    REQUIRE_FUSE();
    ASSERT_NO_FATAL_FAILURE(TempDirTest::SetUp());
    marker_ = markerName_ + dir_;
}
