#include "kordave/dbf_format.h"

namespace kordave {

//                                   ver fix cnt  sz date  y  m  d hlen rlen desc name typ len dec
//                                   max slots driver
const HeaderLayout kDbase2Layout = {2, 8, 1, 2, 3, 2, 0, 1, 0, 6, 16, 11, 11, 12, 15, 32, 32, 0};
const HeaderLayout kDbase3Layout = {3, 32, 4, 4, 1, 0, 1, 2, 8, 10, 32, 11, 11, 16, 17, 128, 0, 29};

const HeaderLayout* layout_for_version(uint8_t version_byte) {
  static const HeaderLayout* const layouts[] = {&kDbase2Layout, &kDbase3Layout};
  for (const HeaderLayout* layout : layouts) {
    if ((version_byte & 0x7F) == layout->version) return layout;
  }
  return nullptr;
}

}  // namespace kordave
