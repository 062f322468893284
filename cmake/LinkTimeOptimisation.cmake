# qv_link_time_optimisation(target): link-time optimisation for a target where the toolchain has it,
# except in sanitizer builds (slow to link, and the checks need no speed).
include(CheckIPOSupported)
check_ipo_supported(RESULT QV_IPO_SUPPORTED OUTPUT QV_IPO_OUTPUT LANGUAGES CXX)

function(qv_link_time_optimisation target)
  if(QV_IPO_SUPPORTED AND NOT QV_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION TRUE)
  endif()
endfunction()
