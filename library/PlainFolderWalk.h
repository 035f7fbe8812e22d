#pragma once

#include <string>
#include <string_view>

namespace library {

// Whether the scan of a library reaches a folder through plain folders alone, links aside: then a link to that
// folder need not be followed, since the folder gets its content under its own node. Asked only for links
// (one readlink each), so that a link to a folder of the library shows without children wherever the scan
// meets it first, and the folder itself keeps its content.
class PlainFolderWalk {
public:
    // root: the open descriptor of the folder the scan starts from.
    void start(int root);
    // True when the open folder lies under the scanned folder (or is it) by names the scan does not skip and
    // within maxDepth levels.
    bool reaches(int folder, int maxDepth) const;

private:
    static std::string canonicalPath(int folder);

    std::string m_root;   // canonical, no trailing "/" (so empty for "/")
    bool m_known = false; // false when the root's path could not be told: then every link is followed
};

} // namespace library
