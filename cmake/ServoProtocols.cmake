# The protocols this source tree knows, each with its library: the one list
# that every CMake list pairing a protocol, its bus tool (<protocol>-bus) and
# its library reads. A protocol's folder under protocols/ is its name.
set(SERVO_PROTOCOLS "rs:kovent;b3m:dunmere")

# One entry of SERVO_PROTOCOLS, "rs:kovent", taken apart.
function(servo_protocol_pair pair protocol_var library_var)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 protocol)
  list(GET pair 1 library)
  set(${protocol_var} ${protocol} PARENT_SCOPE)
  set(${library_var} ${library} PARENT_SCOPE)
endfunction()

# The protocol names alone, and the libraries alone, in the same order.
set(SERVO_PROTOCOL_NAMES "")
set(SERVO_PROTOCOL_LIBRARIES "")
foreach(pair IN LISTS SERVO_PROTOCOLS)
  servo_protocol_pair(${pair} protocol library)
  list(APPEND SERVO_PROTOCOL_NAMES ${protocol})
  list(APPEND SERVO_PROTOCOL_LIBRARIES ${library})
endforeach()

# The protocol whose library is `library`, or "" for none.
function(servo_protocol_of library protocol_var)
  set(found "")
  foreach(pair IN LISTS SERVO_PROTOCOLS)
    servo_protocol_pair(${pair} protocol each)
    if(each STREQUAL library)
      set(found ${protocol})
    endif()
  endforeach()
  set(${protocol_var} ${found} PARENT_SCOPE)
endfunction()
