#pragma once
// The readers that take outside bytes, each as one function a fuzzer or the
// corpus replay calls with a file's bytes.

#include <cstddef>
#include <cstdint>

namespace harvelle::fuzz {

void NikkiFile(const std::uint8_t* data, std::size_t size);
void TemplateFile(const std::uint8_t* data, std::size_t size);
void FavouritesFile(const std::uint8_t* data, std::size_t size);
void PhotoCatalogue(const std::uint8_t* data, std::size_t size);
void SettingsFile(const std::uint8_t* data, std::size_t size);
void JpegImport(const std::uint8_t* data, std::size_t size);
// The readers of the other picture formats, each given the bytes as a picked file.
void PngImport(const std::uint8_t* data, std::size_t size);
void HeifImport(const std::uint8_t* data, std::size_t size);
void WebpImport(const std::uint8_t* data, std::size_t size);
void SagyouFile(const std::uint8_t* data, std::size_t size);
void GardenFile(const std::uint8_t* data, std::size_t size);

}  // namespace harvelle::fuzz
