# How ccommit is linked (CCOMMIT_LINK):
#
#   static-runtime  the C++ runtime built in, libc shared (the default): with
#                   it ccommit starts about twice as fast as with a shared
#                   C++ runtime, close to /bin/true (figure 1 of bench/run)
#   dynamic         nothing linked statically
#   static          everything linked statically
#
# static-runtime is made with each toolchain's own means: -static-libstdc++
# and -static-libgcc for libstdc++ (g++, and clang++ on most Linux systems);
# for libc++ (clang++ on FreeBSD, or -stdlib=libc++), which ignores
# -static-libstdc++, libc++'s archive (and libc++abi's, where that is a
# library of its own) named in place of the shared runtime. Configuring
# fails when the runtime cannot be linked in, rather than building a program
# that needs a shared one. On Apple platforms the C++ runtime is part of the
# system, as libc is (libc++ beside libSystem, which Apple's toolchain
# cannot link statically): there static-runtime links nothing else in and
# says so, and the program needs the system's libraries only.
# tests/install/runtime_link_test.sh reads the linked program's needed
# libraries.
set(CCOMMIT_LINK "static-runtime" CACHE STRING
    "How ccommit is linked: static-runtime (C++ runtime built in, libc shared), dynamic, or static")
set_property(CACHE CCOMMIT_LINK PROPERTY STRINGS static-runtime dynamic static)
include(CheckLinkerFlag)
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# Which C++ runtime the compiler uses.
check_cxx_source_compiles("
#include <version>
#ifndef _LIBCPP_VERSION
#error not libc++
#endif
int main() { return 0; }" CCOMMIT_USES_LIBCXX)

if(CCOMMIT_LINK STREQUAL "static")
  if("${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize")
    message(FATAL_ERROR "CCOMMIT_LINK=static: sanitized programs cannot be linked statically; "
                        "use CCOMMIT_LINK=static-runtime or dynamic")
  endif()
  check_linker_flag(CXX "-static" CCOMMIT_HAVE_LINK_STATIC)
  if(NOT CCOMMIT_HAVE_LINK_STATIC)
    message(FATAL_ERROR "CCOMMIT_LINK=static: the linker cannot build static programs here; "
                        "use CCOMMIT_LINK=static-runtime or dynamic")
  endif()
  target_link_options(ccommit PRIVATE -static)
  message(STATUS "ccommit is linked statically")
elseif(CCOMMIT_LINK STREQUAL "static-runtime" AND APPLE)
  message(STATUS "ccommit: the C++ runtime is the system's (CCOMMIT_LINK=static-runtime on Apple "
                 "platforms: libc++ is part of macOS, like libSystem; nothing else is linked in)")
elseif(CCOMMIT_LINK STREQUAL "static-runtime")
  # A program that needs the whole runtime: the library, exceptions (the
  # ABI library and the unwinder) and run-time type information.
  set(ccommit_runtime_probe "
#include <stdexcept>
#include <string>
#include <typeinfo>
struct Base { virtual ~Base() = default; };
struct Derived : Base {};
int main(int argc, char**) {
  Base* object = argc > 5 ? new Derived : new Base;
  bool derived = dynamic_cast<Derived*>(object) != nullptr;
  delete object;
  try {
    throw std::runtime_error(std::string(typeid(Derived).name()) + std::to_string(argc));
  } catch (const std::exception& error) {
    return derived || error.what()[0] == 0;
  }
}")
  if(CCOMMIT_USES_LIBCXX)
    # -nostdlib++ leaves out the shared runtime that the driver would add;
    # the archives are named instead. libc++abi is a library of its own on
    # Debian; FreeBSD's libc++.a holds libcxxrt.
    check_linker_flag(CXX "-nostdlib++" CCOMMIT_HAVE_NOSTDLIBXX)
    check_linker_flag(CXX "-static-libgcc" CCOMMIT_HAVE_STATIC_LIBGCC)
    set(ccommit_runtime_options)
    if(CCOMMIT_HAVE_NOSTDLIBXX)
      list(APPEND ccommit_runtime_options -nostdlib++)
    endif()
    if(CCOMMIT_HAVE_STATIC_LIBGCC)
      list(APPEND ccommit_runtime_options -static-libgcc)
    endif()
    set(ccommit_runtime_libraries)
    if(CCOMMIT_HAVE_NOSTDLIBXX)
      set(ccommit_runtime_candidate 0)
      foreach(archives "-lc++" "-lc++;-lc++abi" "-lc++;-lc++abi;-lunwind")
        math(EXPR ccommit_runtime_candidate "${ccommit_runtime_candidate} + 1")
        cmake_push_check_state(RESET)
        set(CMAKE_REQUIRED_QUIET ON)
        set(CMAKE_REQUIRED_LINK_OPTIONS ${ccommit_runtime_options})
        set(CMAKE_REQUIRED_LIBRARIES -Wl,-Bstatic ${archives} -Wl,-Bdynamic -lpthread)
        check_cxx_source_compiles("${ccommit_runtime_probe}"
          CCOMMIT_HAVE_STATIC_LIBCXX_${ccommit_runtime_candidate})
        cmake_pop_check_state()
        if(CCOMMIT_HAVE_STATIC_LIBCXX_${ccommit_runtime_candidate})
          set(ccommit_runtime_libraries -Wl,-Bstatic ${archives} -Wl,-Bdynamic -lpthread)
          break()
        endif()
      endforeach()
    endif()
    if(NOT ccommit_runtime_libraries)
      message(FATAL_ERROR "CCOMMIT_LINK=static-runtime: libc++ cannot be linked in statically here "
                          "(the compiler needs -nostdlib++, and libc++.a, with libc++abi.a where that "
                          "is separate, must be installed: Debian libc++-dev libc++abi-dev); "
                          "use CCOMMIT_LINK=dynamic")
    endif()
    target_link_options(ccommit PRIVATE ${ccommit_runtime_options})
    target_link_libraries(ccommit PRIVATE ${ccommit_runtime_libraries})
    string(REPLACE ";" " " ccommit_runtime_shown "${ccommit_runtime_options};${ccommit_runtime_libraries}")
    message(STATUS "ccommit: libc++ linked in (${ccommit_runtime_shown})")
  else()
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
    check_cxx_source_compiles("${ccommit_runtime_probe}" CCOMMIT_HAVE_STATIC_LIBSTDCXX_RUNTIME)
    cmake_pop_check_state()
    if(NOT CCOMMIT_HAVE_STATIC_LIBSTDCXX_RUNTIME)
      message(FATAL_ERROR "CCOMMIT_LINK=static-runtime: the C++ runtime cannot be linked in "
                          "statically here (-static-libstdc++ -static-libgcc fail: is libstdc++'s "
                          "static archive installed?); use CCOMMIT_LINK=dynamic")
    endif()
    target_link_options(ccommit PRIVATE -static-libstdc++ -static-libgcc)
    message(STATUS "ccommit: libstdc++ linked in (-static-libstdc++ -static-libgcc)")
  endif()
elseif(CCOMMIT_LINK STREQUAL "dynamic")
  message(STATUS "ccommit: the C++ runtime is linked dynamically")
else()
  message(FATAL_ERROR "CCOMMIT_LINK is \"${CCOMMIT_LINK}\"; use static-runtime, dynamic or static")
endif()
