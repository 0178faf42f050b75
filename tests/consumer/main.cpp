// Checks a decomposition in-process and names the first dependency it loses.
#include <fdpreserve/fdpreserve.hpp>

#include <iostream>
#include <string>

std::string joined(const fdpreserve::AttributeSet& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

int main() {
  // The blank line ends the components and starts the dependencies. A->B lies inside A,B, but B->C
  // is lost: no component holds both names, and B alone adds nothing within A,B.
  const fdpreserve::Schema schema = fdpreserve::parse("A,B\nA,C\n\nA->B\nB->C\n");
  const fdpreserve::Verdict verdict = fdpreserve::check(schema);
  if (verdict.preserved()) {
    std::cout << "preserved\n";
    return 0;
  }
  // Counted from zero, so B->C gives 1 here.
  const std::size_t k = *verdict.first_unpreserved;
  const auto [left, right] = fdpreserve::dependency(schema, k);
  std::cout << "dependency " << k << " is not preserved: " << joined(left) << "->"
            << joined(right) << '\n';
  return 1;
}
