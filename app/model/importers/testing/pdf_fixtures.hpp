#pragma once
// Hand-written PDF files for the importer's tests, benchmark and fuzz
// seeds: numbered objects with a correct cross-reference table.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace app::importers::testing {

// A stream object's text: the dictionary's entries and the data.
inline std::string pdf_stream(std::string_view entries, std::string_view data) {
  return "<< " + std::string(entries) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

// A whole file of the objects, numbered from 1, the first the catalogue;
// `junk` comes before the header.
inline std::string make_pdf(const std::vector<std::string>& objects, std::string_view junk = "") {
  std::string out = std::string(junk) + "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Catalogue, page tree, one page (MediaBox 612 × 792 points plus
// `page_entries`) and its content as objects 1 to 4; `extra` are objects 5
// on.
inline std::string one_page_pdf(std::string_view content, std::string_view page_entries = "",
                                const std::vector<std::string>& extra = {}, std::string_view junk = "") {
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " + std::string(page_entries) + " >>",
      pdf_stream("", content)};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return make_pdf(objects, junk);
}

}  // namespace app::importers::testing
