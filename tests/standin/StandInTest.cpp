// The stand-ins' rules where they differ from a plain value type, as the
// platform's HIDL runtime has them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <hidl/HidlSupport.h>
#include <hidl/Status.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using ::android::hardware::hidl_handle;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;
using ::android::hardware::Status;

Return<int32_t> failed() {
    return Status::fromExceptionCode(Status::EX_TRANSACTION_FAILED);
}

// F_GETFD changes nothing and fails with EBADF on a number that is not open.
bool isOpen(int fd) {
    return fcntl(fd, F_GETFD) >= 0;
}

// The check for an unchecked failure sits in the destructor and in assignment, and it aborts.
// EXPECT_DEATH runs its statement in a child process, so the test itself goes on.
TEST(StandInTest, AFailedReturnMustBeCheckedAndHoldsNoValue) {
    EXPECT_DEATH({ Return<int32_t> unchecked = failed(); },
                 "Failed HIDL return status not checked");
    EXPECT_DEATH(
            {
                Return<int32_t> result = failed();
                int32_t value = result;
                (void)value;
            },
            "Attempted to retrieve value from failed HIDL call");
    // Overwriting an unchecked failure is losing it, too.
    EXPECT_DEATH(
            {
                Return<int32_t> result = failed();
                result = Return<int32_t>(1);
            },
            "Failed HIDL return status not checked");
    // From here on nothing may die: isOk() and withDefault() both count as checking, so these
    // objects can be destroyed quietly at the end of the test.
    Return<int32_t> checked = failed();
    EXPECT_FALSE(checked.isOk());
    Return<int32_t> defaulted = failed();
    EXPECT_EQ(defaulted.withDefault(-7), -7);
    // A moved-from Return holds nothing to check.
    Return<int32_t> moved = failed();
    // The duty to check moves along with the status, which is why taken is asked and moved is not.
    Return<int32_t> taken(std::move(moved));
    EXPECT_FALSE(taken.isOk());
}

TEST(StandInTest, AHandlesCopyOwnsDuplicatesOfItsDescriptors) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // One descriptor and one integer: data holds the descriptors first, so data[0] is the pipe's
    // end and data[1] a plain number.
    native_handle_t* original = native_handle_create(1, 1);
    original->data[0] = fds[1];
    original->data[1] = 42;
    int copiedFd = -1;
    {
        hidl_handle borrowed(original);
        hidl_handle copy(borrowed);
        ASSERT_NE(copy.getNativeHandle(), nullptr);
        ASSERT_NE(copy.getNativeHandle(), original);
        copiedFd = copy->data[0];
        EXPECT_NE(copiedFd, fds[1]);
        EXPECT_EQ(copy->data[1], 42);
        // Moving passes on the same duplicate, so the descriptor's number stays and the source is
        // left null.
        hidl_handle moved(std::move(copy));
        EXPECT_EQ(moved->data[0], copiedFd);
        EXPECT_EQ(copy.getNativeHandle(), nullptr);  // NOLINT(bugprone-use-after-move)
        EXPECT_TRUE(isOpen(copiedFd));
    }
    // Nothing opens a file after the block ends, so the closed number cannot have been given out
    // again.
    EXPECT_FALSE(isOpen(copiedFd)) << "the copy's descriptor outlived it";
    EXPECT_TRUE(isOpen(fds[1])) << "the borrowed handle's descriptor was closed";
    // Frees the structure alone; the descriptors in it are closed separately below.
    native_handle_delete(original);
    close(fds[0]);
    close(fds[1]);
}

TEST(StandInTest, AVectorOwnsWhatItCopiesAndBorrowsWhatItIsPointedAt) {
    std::vector<int32_t> items = {1, 2, 3};
    hidl_vec<int32_t> owned(items);
    items[0] = 9;
    EXPECT_EQ(owned[0], 1);
    EXPECT_TRUE(owned.contains(3));
    EXPECT_EQ(owned.find(2) - owned.begin(), 1);
    int32_t buffer[] = {4, 5};
    hidl_vec<int32_t> borrowed;
    borrowed.setToExternal(buffer, 2);
    buffer[1] = 6;
    EXPECT_EQ(borrowed[1], 6);
    // Copying a borrowing vector makes an owning one: it keeps the 6 of this moment while borrowed
    // follows the buffer to 7.
    hidl_vec<int32_t> copy = borrowed;
    buffer[1] = 7;
    EXPECT_EQ(copy[1], 6);
    EXPECT_TRUE(copy != borrowed);
    // The caller owns the released array and must delete[] it. It holds 7 because the copy is made
    // at this call, after the last change to the buffer.
    int32_t* released = borrowed.releaseData();
    EXPECT_NE(released, buffer) << "a borrowed buffer is copied before it is handed over";
    EXPECT_EQ(released[1], 7);
    delete[] released;
    EXPECT_EQ(std::vector<int32_t>(owned), (std::vector<int32_t>{1, 2, 3}));
}

}  // namespace
