#pragma once

#include <QStringView>

namespace library {

// A node's attachments live beside it, in the folder named like the node without its extension and with this
// suffix ("plan.txt" -> "plan_Attachments"); a node whose attachment folder holds anything shows the
// attachment marker.
inline constexpr QStringView AttachmentSuffix = u"_Attachments";

} // namespace library
