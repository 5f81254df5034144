// The Ogg Vorbis decoder's implementation, for builds without Debian's prebuilt libstb (the browser):
// the build defines JM_STB_VORBIS_IMPLEMENTATION there. The desktop links libstb instead.

#ifdef JM_STB_VORBIS_IMPLEMENTATION
#include <stb_vorbis.h>
#endif
