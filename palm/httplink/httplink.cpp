// HttpLink.dll is shipped beside the desktop libraries but nothing calls it:
// it exists so that the installer has the real file to copy. It exports nothing.
