// The program's recalculation: the computations over the temporary storage of
// the form copies.
#include "forms/recalc.h"

#include "forms/tempstore.h"
#include "screen/loader.h"
#include "screen/screens.h"
#include "tax/njrecalc.h"

namespace nj {

namespace {

// Form types and copies made current through the temporary storage.
class FormStorage final : public Storage {
  public:
    void swap_data(int type) override { nj::swap_data(type); }
    void select(int type, int index) override {
        set_addr(type);
        load_data(type, index);
    }
    void open_copy(int type, int index) override {
        load_forms(static_cast<int16_t>(type));
        load_data(type, index);
    }
    int track_chain(int type, int copy) override { return nj::track_chain(type, copy); }
};

FormStorage storage;

}  // namespace

void calc_form(int16_t index) {
    calc_form(index, storage);
}

void calc_return(int16_t index) {
    calc_return(index, storage);
}

void calc_all() {
    calc_all(storage);
}

}  // namespace nj
