#pragma once

#include <QByteArray>

namespace server {

// The picture of a Ryx device that the server hands to its clients and shows
// as its own icon: a 32 x 32 Windows bitmap file (24 bits per pixel, bottom-up
// rows), built in memory so that no file has to be shipped or written.
QByteArray deviceIconBitmap();

}  // namespace server
