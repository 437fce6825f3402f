// The report wizard's data-model files ("DataModel.txt").

#include "fuzz/FuzzSupport.h"
#include "querytool/core/kqbDataModelClasses.h"

int fuzz::data_model::fuzzOne(const uint8_t *Data, size_t Size)
{
    Init();
    TkqbModel model;
    // The model is new for each input; an exception leaving LoadFromFile is not caught here.
    model.LoadFromFile(WriteInput(QStringLiteral("DataModel.txt"), Bytes(Data, Size)));
    return 0;
}
