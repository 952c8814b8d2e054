/*
 * Registers the desktop conduit's creator with the Conduit Manager and stops at the first setting
 * that fails.
 */
#include "installer/conduit_registration.h"

#include "palm/condmgr/condmgr.h"

namespace {

constexpr const char* kCreator = "CVan";

}  // namespace

void RegisterDesktopConduit() {
  if (CmInstallCreator(kCreator, CM_CONDUIT_TYPE_APPLICATION) != CM_ERR_NONE) return;
  if (CmSetCreatorName(kCreator, "CVDesktop.dll") != CM_ERR_NONE) return;
  if (CmSetCreatorDirectory(kCreator, "CVDesktop") != CM_ERR_NONE) return;
  if (CmSetCreatorFile(kCreator, "Corvane.dat") != CM_ERR_NONE) return;
  CmSetCreatorPriority(kCreator, 2);
}
