#pragma once

#include "db/ParametrosConexao.h"
#include "ui/OrvDialogs.h"

#include <QString>

class QDialog;
class QGridLayout;
class QPushButton;
class QWidget;
class TDefinicaoConexao;
class TListComboBox;
class TOrvNewComboEdit;
class TOrvNewEdit;

// What the windows of the connection definitions share: their fields, the
// file choice, and changes to a definition that either all happen or none.

inline const QString FiltroBancos =
    QStringLiteral("Banco de dados Firebird (*.fdb);;Todos os arquivos (*.*)");
inline const QString FiltroIni = QStringLiteral("Arquivos de configuração (*.ini);;Todos os arquivos (*.*)");

// The database kinds of the store, each item's value its driver id; no item
// selected.
void PreencheTipos(TListComboBox& Combo);

// A field with its caption before it in a grid, the field spanning Colunas
// columns; the caption's accelerator focuses the field.
void AdicionaCampo(QGridLayout& Grade, int Linha, int Coluna, const QString& Legenda, QWidget* Campo,
                   int Colunas = 1);

// A new field with the given object name; a password field keeps its blanks
// and shows a mask.
TOrvNewEdit* CriaEdit(const QString& Nome, QWidget* Pai, bool Senha = false);
// A file field: its button (and Tecla, when given) opens the file dialog
// "Abrir arquivo" with the filter, in the folder of the path the field holds;
// the chosen path replaces the text as chosen.
TOrvNewComboEdit* CriaEditArquivo(const QString& Nome, QWidget* Pai, const QString& Filtro,
                                  const QString& Extensao = QString(), bool ComTecla = true);

// A refused field: the error box with Mensagem, then the focus on the field
// (when there is one). Always false.
bool Recusa(const QString& Mensagem, QWidget* Campo);
// A field that may stay empty only when the user confirms it in a box of the
// type given, Cancelar focused; otherwise the focus goes to it.
bool ConfirmaVazio(TOrvNewEdit* Campo, TMsgDlgType Tipo, const QString& Pergunta);

// The buttons "O&k" and "Cancelar" at the bottom right of a dialog, Cancelar
// closing it.
QPushButton* AdicionaBotoes(QDialog& Dialogo, QGridLayout& Grade, int Linha);

// Every parameter of the definition but Name replaced by Novos.
void SubstituiParametros(TDefinicaoConexao& Definicao, const TParametrosConexao& Novos);

// Marks the definition persistent and writes it. When the file cannot be
// written the user is told why, the definition goes back to Anteriores and
// the answer is false.
bool AplicaDefinicao(TDefinicaoConexao& Definicao, const TParametrosConexao& Anteriores);
