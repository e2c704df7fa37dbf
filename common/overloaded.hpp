#pragma once
// One visitor from a set of lambdas, for std::visit: a variant alternative
// that none of them takes does not compile.

namespace vessamar {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace vessamar
