#pragma once
// Names shared by the port-access loader and the project's simulated library.

namespace lumen {

// The file name of the port-access library in each system's own form. Away
// from Windows it is a shared library of the same six functions with the C
// calling convention.
#if defined(_WIN32)
inline constexpr const char* kPortLibraryFileName = "_IoComp.dll";
#elif defined(__APPLE__)
inline constexpr const char* kPortLibraryFileName = "lib_IoComp.dylib";
#else
inline constexpr const char* kPortLibraryFileName = "lib_IoComp.so";
#endif

// The simulated library exports this extra symbol; the loader accepts it only
// while the variable below names a folder of chip images.
inline constexpr const char* kSimulatorMarkerSymbol = "LumenIoCompSimulator";
inline constexpr const char* kSimulatorDirVariable = "LUMEN_IOCOMP_SIM_DIR";

}  // namespace lumen
