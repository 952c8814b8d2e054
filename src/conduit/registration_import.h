// Turns registration files left in the user's conduit folder into the
// handheld's registration record.
#pragma once

// Imports every file of `folder` (which ends with a path separator). False
// when the folder cannot be listed.
bool ImportRegistrationFolder(const char* folder);

// Imports one file. The file is deleted once its record has been written;
// otherwise it stays for the next HotSync.
void ImportRegistrationFile(const char* path);
