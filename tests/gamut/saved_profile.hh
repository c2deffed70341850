// The bytes of a profile Little CMS writes, for the tests that read profiles back.
#pragma once

#include <lcms2.h>

#include <string>

namespace tintora::test {

// The profile as Little CMS saves it (empty when it cannot), which is then closed.
inline std::string saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  std::string bytes;
  if (cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  cmsCloseProfile(profile);
  return bytes;
}

}  // namespace tintora::test
