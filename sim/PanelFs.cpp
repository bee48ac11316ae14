#include "PanelFs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include "SimulatedPanel.h"

namespace touchpanel {

namespace {

SimulatedPanel* panel() {
    return static_cast<SimulatedPanel*>(fuse_get_context()->private_data);
}

// Maps "/game_mode" to its node; false for the root and for unknown names.
bool nodeAt(const char* path, Node* node) {
    return path[0] == '/' && nodeByName(path + 1, node);
}

// One open of a node. As the driver's single_open, an open file serves one
// text: the one taken at its first read, or at a read from offset 0 again
// (after a seek to the start), however writers change the node meanwhile.
struct OpenNode {
    Node node;
    std::mutex lock;
    bool taken = false;  // guarded by lock
    std::string text;    // guarded by lock
};

OpenNode* openNode(const fuse_file_info* fi) {
    return reinterpret_cast<OpenNode*>(static_cast<uintptr_t>(fi->fh));
}

bool visibleNodeAt(const char* path, Node* node) {
    return nodeAt(path, node) && panel()->visible(*node);
}

void* panelInit(fuse_conn_info* /* conn */, fuse_config* config) {
    // A proc node's text changes under the reader, and its size tells
    // nothing: the kernel must neither cache pages nor cut reads at st_size.
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    return fuse_get_context()->private_data;
}

int panelGetattr(const char* path, struct stat* st, fuse_file_info* /* fi */) {
    memset(st, 0, sizeof(*st));
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    Node node;
    if (!visibleNodeAt(path, &node)) return -ENOENT;
    st->st_mode = S_IFREG | panel()->mode(node);
    st->st_uid = panel()->owner(node);
    st->st_gid = panel()->group(node);
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(panel()->text(node).size());
    return 0;
}

int panelReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t /* offset */,
                 fuse_file_info* /* fi */, fuse_readdir_flags /* flags */) {
    if (strcmp(path, "/") != 0) return -ENOTDIR;
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    for (size_t i = 0; i < kNodeCount; ++i) {
        Node node = static_cast<Node>(i);
        if (panel()->visible(node)) {
            fill(buf, nodeName(node), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        }
    }
    return 0;
}

int panelOpen(const char* path, fuse_file_info* fi) {
    Node node;
    if (!visibleNodeAt(path, &node)) return -ENOENT;
    int result = panel()->onOpen(node, fi->flags);
    if (result != 0) return result;
    auto* open = new OpenNode;  // NOLINT(cppcoreguidelines-owning-memory): FUSE keeps it in fh
    open->node = node;
    fi->fh = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(open));
    fi->direct_io = 1;
    return 0;
}

int panelRelease(const char* /* path */, fuse_file_info* fi) {
    delete openNode(fi);  // NOLINT(cppcoreguidelines-owning-memory): made by panelOpen
    return 0;
}

int panelRead(const char* /* path */, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    OpenNode* open = openNode(fi);
    std::lock_guard<std::mutex> guard(open->lock);
    if (!open->taken || offset == 0) {
        int result = panel()->onRead(open->node, &open->text);
        if (result != 0) return result;
        open->taken = true;
    }
    const std::string& text = open->text;
    if (offset < 0 || static_cast<size_t>(offset) >= text.size()) return 0;
    size_t count = std::min(size, text.size() - static_cast<size_t>(offset));
    memcpy(buf, text.data() + offset, count);
    return static_cast<int>(count);
}

int panelWrite(const char* /* path */, const char* buf, size_t size, off_t /* offset */,
               fuse_file_info* fi) {
    int result = panel()->onWrite(openNode(fi)->node, std::string(buf, size));
    return result != 0 ? result : static_cast<int>(size);
}

// A shell's "echo 1 > node" truncates first; a proc node ignores that.
int panelTruncate(const char* path, off_t /* size */, fuse_file_info* /* fi */) {
    Node node;
    return visibleNodeAt(path, &node) ? panel()->onTruncate(node) : -ENOENT;
}

// As on a proc node, where init's chown and chmod lines set them. The kernel
// has already checked that the caller may (default_permissions); the
// directory itself is the driver's and stays as it is.
int panelChmod(const char* path, mode_t mode, fuse_file_info* /* fi */) {
    Node node;
    if (visibleNodeAt(path, &node)) return panel()->onChmod(node, mode);
    return strcmp(path, "/") == 0 ? -EPERM : -ENOENT;
}

int panelChown(const char* path, uid_t owner, gid_t group, fuse_file_info* /* fi */) {
    Node node;
    if (visibleNodeAt(path, &node)) return panel()->onChown(node, owner, group);
    return strcmp(path, "/") == 0 ? -EPERM : -ENOENT;
}

// The driver's nodes are fixed: none can be made or removed.
int panelMknod(const char*, mode_t, dev_t) {
    return -EPERM;
}

int panelCreate(const char*, mode_t, fuse_file_info*) {
    return -EPERM;
}

int panelUnlink(const char*) {
    return -EPERM;
}

// Nor is any other entry made, nor a node renamed or linked.
int panelMkdir(const char*, mode_t) {
    return -EPERM;
}

int panelRename(const char*, const char*, unsigned int) {
    return -EPERM;
}

int panelLink(const char*, const char*) {
    return -EPERM;
}

fuse_operations makeOperations() {
    fuse_operations ops = {};
    ops.init = panelInit;
    ops.getattr = panelGetattr;
    ops.readdir = panelReaddir;
    ops.open = panelOpen;
    ops.release = panelRelease;
    ops.read = panelRead;
    ops.write = panelWrite;
    ops.truncate = panelTruncate;
    ops.chmod = panelChmod;
    ops.chown = panelChown;
    ops.mknod = panelMknod;
    ops.create = panelCreate;
    ops.unlink = panelUnlink;
    ops.mkdir = panelMkdir;
    ops.rename = panelRename;
    ops.link = panelLink;
    ops.symlink = panelLink;
    return ops;
}

}  // namespace

const fuse_operations& panelOperations() {
    static const fuse_operations ops = makeOperations();
    return ops;
}

}  // namespace touchpanel
