# Target `worker_pb`: the C++ classes libprotobuf generates from worker.proto.
# Only the cross-checks and benchmarks use it; the supervisor has its own
# encoder and decoder. Include from any directory; the target is made once.
if(NOT TARGET worker_pb)
  find_package(Protobuf REQUIRED)
  set(worker_pb_dir ${CMAKE_BINARY_DIR}/generated/worker_pb)
  file(MAKE_DIRECTORY ${worker_pb_dir})
  add_custom_command(
    OUTPUT ${worker_pb_dir}/worker.pb.cc ${worker_pb_dir}/worker.pb.h
    COMMAND protobuf::protoc --cpp_out=${worker_pb_dir} -I ${PROJECT_SOURCE_DIR}/proto
            ${PROJECT_SOURCE_DIR}/proto/worker.proto
    DEPENDS ${PROJECT_SOURCE_DIR}/proto/worker.proto protobuf::protoc
    COMMENT "Generating C++ from worker.proto"
    VERBATIM)
  add_library(worker_pb STATIC ${worker_pb_dir}/worker.pb.cc)
  # Generated code is not held to our warning flags.
  target_compile_options(worker_pb PRIVATE -w)
  target_include_directories(worker_pb SYSTEM PUBLIC ${worker_pb_dir})
  target_link_libraries(worker_pb PUBLIC protobuf::libprotobuf)
endif()
