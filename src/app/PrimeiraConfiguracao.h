#pragma once

class TFormRenovexMain;

// The way out of a start without any company connection: offers to create
// one in the connection manager and then asks for the base folder. True when
// a company connection exists now and the base folder was given; a refused
// base folder ends the run.
bool PrimeiraConfiguracao(TFormRenovexMain& Janela);
