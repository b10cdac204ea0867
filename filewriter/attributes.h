// What a replaced file keeps besides its content, mode and owner: its access ACL (the system.posix_acl_access
// attribute, whose named users and groups the mode alone cannot carry) and its user.* extended attributes. Without
// them the new file would lose the users the ACL named, and its group bits, which under an ACL are the mask, would
// become the owning group's permissions: the file would be widened.
//
// Thread contract: any thread but a render thread.
#pragma once

#include <cstddef>

namespace filewriter {

// Gives the open file "to" the access ACL and user.* attributes of the file at from (links followed), and takes from
// it an access ACL it got from its folder's default ACL where from has none. What the file system does not support
// (on either file) is nothing to keep. 0, or the error number of the first attribute that could not be kept, with its
// name in failed (size bytes).
int keep_attributes(const char* from, int to, char* failed, size_t size);

} // namespace filewriter
