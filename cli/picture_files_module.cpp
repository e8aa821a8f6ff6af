// The picture-file module: OpenCV's codecs behind two C entry points that never throw.
#include <opencv2/imgcodecs.hpp>

#include "cli/picture_files.h"

extern "C" __attribute__((visibility("default"))) bool kavrin_read_picture(const char* path,
                                                                           cv::Mat* picture) {
  try {
    *picture = cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    picture->release();
  }
  return !picture->empty();
}

extern "C" __attribute__((visibility("default"))) bool kavrin_write_picture(
    const char* path, const cv::Mat* picture) {
  try {
    return cv::imwrite(path, *picture);
  } catch (const cv::Exception&) {
    return false;
  }
}
