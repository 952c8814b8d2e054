// Registration of the desktop conduit (CVDesktop) with the Conduit Manager.
#pragma once

// Registers creator "CVan": conduit type 1, library "CVDesktop.dll", folder
// "CVDesktop", file "Corvane.dat", priority 2. Each call is made only when
// every earlier one succeeded; the outcome is not reported.
void RegisterDesktopConduit();
