#include "library/PlainFolderWalk.h"

#include "library/SkippedNames.h"

#include <climits>
#include <string>
#include <unistd.h>

namespace library {

void PlainFolderWalk::start(int root)
{
    m_root = canonicalPath(root);
    m_known = !m_root.empty();
    if (m_root == "/")
        m_root.clear(); // every path starts with "/": the remainder test below then covers the root too
}

// The kernel keeps the folder's canonical path, links resolved; a folder whose path it no longer knows gives
// an empty text.
std::string PlainFolderWalk::canonicalPath(int folder)
{
    const std::string fdPath = "/proc/self/fd/" + std::to_string(folder);
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink(fdPath.c_str(), path.data(), path.size());
    if (length <= 0 || std::size_t(length) >= path.size() || path[0] != '/')
        return {};
    path.resize(std::size_t(length));
    return path;
}

bool PlainFolderWalk::reaches(int folder, int maxDepth) const
{
    if (!m_known)
        return false;
    const std::string path = canonicalPath(folder);
    if (path.empty())
        return false;
    if (path == m_root)
        return true;
    if (!path.starts_with(m_root) || path.size() <= m_root.size() || path[m_root.size()] != '/')
        return false;
    std::string_view rest = std::string_view(path).substr(m_root.size() + 1);
    int depth = 0;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        if (isHiddenName(name) || isSkippedFolderName(name) || ++depth > maxDepth)
            return false;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return true;
}

} // namespace library
